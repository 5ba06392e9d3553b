#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Common/ByteWriter.h"
#include "Render/Types.h"

namespace korvane::mesh::test
{

//! A render mesh part as the stream stores it.
struct StreamPart
{
	std::wstring name;
	render::Primitives primitives;
};

/*! Writes render meshes in the stream form (version 3, little-endian, no padding), field by field
 * from the format's table, so the fixtures do not depend on the engine's own writer.
 */
class MeshStreamWriter
{
public:
	void writeInt(int32_t value) { m_writer << value; }

	void writeFloat(float value) { m_writer << value; }

	void writeMesh(const render::VertexElements& elements, const std::vector<uint8_t>& vertices, render::IndexType indexType,
		const std::vector<uint8_t>& indices, const std::vector<StreamPart>& parts, const float box[6])
	{
		writeInt(3);
		writeInt(int32_t(elements.size()));
		for (const render::VertexElement& element : elements)
		{
			writeInt(element.usage);
			writeInt(element.type);
			writeInt(int32_t(element.offset));
			writeInt(int32_t(element.index));
		}
		writeInt(int32_t(vertices.size()));
		writeInt(indexType);
		writeInt(int32_t(indices.size()));
		m_writer.append(vertices).append(indices);
		writeInt(int32_t(parts.size()));
		for (const StreamPart& part : parts)
		{
			m_writer.utf16z(part.name);
			writeInt(part.primitives.type);
			m_writer << part.primitives.indexed;
			writeInt(part.primitives.offset);
			writeInt(part.primitives.count);
			writeInt(part.primitives.minIndex);
			writeInt(part.primitives.maxIndex);
		}
		for (int i = 0; i < 6; ++i)
			writeFloat(box[i]);
	}

	const std::vector<uint8_t>& bytes() const { return m_writer.bytes(); }

private:
	korvane::test::ByteWriter m_writer;
};

//! Plain values as their little-endian bytes, one after the other.
template <typename T>
std::vector<uint8_t> toBytes(const std::vector<T>& values)
{
	korvane::test::ByteWriter bytes;
	for (const T& value : values)
		bytes << value;
	return bytes.bytes();
}

}
