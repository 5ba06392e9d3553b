#pragma once

#include <cstdint>
#include <string>
#include <vector>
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
		std::string out;
		put32(out, uint32_t(version));
		put32(out, uint32_t(elements.size()));
		for (const VertexElement& e : elements)
		{
			put32(out, uint32_t(e.usage));
			put32(out, uint32_t(e.type));
			put32(out, e.offset);
			put32(out, e.index);
		}
		put32(out, uint32_t(vertices.size()));
		put32(out, uint32_t(indexType));
		put32(out, uint32_t(indices.size()));
		out += vertices + indices;
		put32(out, uint32_t(parts.size()));
		for (const PartSpec& p : parts)
		{
			for (wchar_t c : p.name)
			{
				out.push_back(char(c & 0xFF));
				out.push_back(char(c >> 8));
			}
			out += std::string(2, '\0');
			put32(out, uint32_t(p.type));
			out.push_back(p.indexed ? 1 : 0);
			put32(out, uint32_t(p.offset));
			put32(out, uint32_t(p.count));
			put32(out, uint32_t(p.minIndex));
			put32(out, uint32_t(p.maxIndex));
		}
		for (float b : bounds)
			putFloat(out, b);
		return out;
	}
};

}
