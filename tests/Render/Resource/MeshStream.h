/*
 * Builds the bytes of a mesh stream from plain fields, so a test can change one field and leave
 * the layout of the rest alone.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Common/ByteWriter.h"
#include "Render/Types.h"
#include "ContentDatabase.h"

namespace korvane::render::test
{

struct PartSpec
{
	std::wstring name;
	int32_t type;
	bool indexed;
	int32_t offset;
	int32_t count;
	int32_t minIndex;
	int32_t maxIndex;
};

//! A render mesh stream of version 3, laid out field by field.
struct MeshSpec
{
	int32_t version = 3;
	std::vector<VertexElement> elements;
	std::string vertices;
	int32_t indexType = ItUInt16;
	std::string indices;
	std::vector<PartSpec> parts;
	float bounds[6] = { -1.0f, -2.0f, -3.0f, 4.0f, 5.0f, 6.0f };

	std::string bytes() const
	{
		korvane::test::ByteWriter out;
		out << version << uint32_t(elements.size());
		for (const VertexElement& e : elements)
			out << uint32_t(e.usage) << uint32_t(e.type) << e.offset << e.index;
		// Both block sizes, in bytes, stand ahead of both blocks, with the index type between
		// them; the counts come from the containers, while the other fields go out as set,
		// unchecked.
		out << uint32_t(vertices.size()) << indexType << uint32_t(indices.size());
		out.append(vertices).append(indices);
		out << uint32_t(parts.size());
		for (const PartSpec& p : parts)
			out.utf16z(p.name) << p.type << p.indexed << p.offset << p.count << p.minIndex << p.maxIndex;
		for (float b : bounds)
			out << b;
		return out.string();
	}
};

}
