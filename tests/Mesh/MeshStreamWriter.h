#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Render/Types.h"

namespace korvane::mesh::test
{

//! A render mesh part as the stream stores it.
struct StreamPart
{
	std::wstring name;
	render::Primitives primitives;
};

/*! Writes render meshes in the stream form (version 3, little-endian, no padding), byte by byte
 * from the format's table, so the fixtures do not depend on the engine's own writer.
 */
class MeshStreamWriter
{
public:
	void writeInt(int32_t value) { append(&value, 4); }

	void writeFloat(float value) { append(&value, 4); }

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
		append(vertices.data(), vertices.size());
		append(indices.data(), indices.size());
		writeInt(int32_t(parts.size()));
		for (const StreamPart& part : parts)
		{
			for (wchar_t c : part.name)
			{
				const uint16_t unit = uint16_t(c);
				append(&unit, 2);
			}
			const uint16_t terminator = 0;
			append(&terminator, 2);
			writeInt(part.primitives.type);
			const uint8_t indexed = part.primitives.indexed ? 1 : 0;
			append(&indexed, 1);
			writeInt(part.primitives.offset);
			writeInt(part.primitives.count);
			writeInt(part.primitives.minIndex);
			writeInt(part.primitives.maxIndex);
		}
		for (int i = 0; i < 6; ++i)
			writeFloat(box[i]);
	}

	const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
	std::vector<uint8_t> m_bytes;

	void append(const void* data, size_t size)
	{
		const auto* p = static_cast<const uint8_t*>(data);
		m_bytes.insert(m_bytes.end(), p, p + size);
	}
};

//! Any plain values as bytes.
template <typename T>
std::vector<uint8_t> toBytes(const std::vector<T>& values)
{
	std::vector<uint8_t> bytes(values.size() * sizeof(T));
	if (!values.empty())
		std::memcpy(bytes.data(), values.data(), bytes.size());
	return bytes;
}

}
