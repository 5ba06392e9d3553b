/*
 * Turns mesh geometry into a flat little-endian byte stream, appended to the caller's vector. The
 * version, vertex layout and buffer sizes come before the vertices and indices they describe; the
 * parts and the bounding box follow. No marker separates the sections, so a change of order, width
 * or layout here needs the same change in the reader.
 */
#include "Tools/ContentBuilder/RenderMeshWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include "Render/Types.h"
#include "Tools/ContentBuilder/MeshGeometry.h"

namespace game::content
{
namespace
{

const int32_t MeshVersion = 3;


void putInt(std::vector<uint8_t>& out, int32_t value)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}

void putFloat(std::vector<uint8_t>& out, float value)
{
	// Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and goes out as
	// 00 00 80 3F.
	uint32_t bits;
	std::memcpy(&bits, &value, 4);
	putInt(out, int32_t(bits));
}

}

void RenderMeshWriter::write(const MeshGeometry& geometry, std::vector<uint8_t>& out)
{
	using namespace korvane::render;
	// Offsets are bytes within one vertex: 12 + 12 + 8 makes the 32 bytes counted below as 8 * 4.
	// The vertex loop must write in this order.
	const VertexElements elements = {
		VertexElement(DuPosition, DtFloat3, 0, 0),
		VertexElement(DuNormal, DtFloat3, 12, 0),
		VertexElement(DuCustom, DtFloat2, 24, 0),
	};
	putInt(out, MeshVersion);
	putInt(out, int32_t(elements.size()));
	for (const VertexElement& element : elements)
	{
		putInt(out, element.usage);
		putInt(out, element.type);
		putInt(out, int32_t(element.offset));
		putInt(out, int32_t(element.index));
	}

	const std::vector<MeshGeometry::Vertex>& vertices = geometry.getVertices();
	// With 65536 vertices the highest index is 65535, which still fits 16 bits; one vertex more
	// needs 32.
	const bool narrow = vertices.size() <= 0x10000;
	putInt(out, int32_t(vertices.size() * 8 * 4));
	putInt(out, narrow ? ItUInt16 : ItUInt32);
	putInt(out, int32_t(geometry.getIndices().size() * (narrow ? 2 : 4)));
	for (const MeshGeometry::Vertex& vertex : vertices)
	{
		for (float value : vertex.position)
			putFloat(out, value);
		for (float value : vertex.normal)
			putFloat(out, value);
		for (float value : vertex.uv)
			putFloat(out, value);
	}
	for (uint32_t index : geometry.getIndices())
	{
		if (narrow)
		{
			const uint16_t value = uint16_t(index);
			out.push_back(uint8_t(value));
			out.push_back(uint8_t(value >> 8));
		}
		else
			putInt(out, int32_t(index));
	}

	putInt(out, int32_t(geometry.getParts().size()));
	for (const MeshGeometry::Part& part : geometry.getParts())
	{
		// The name as UTF-16 units and a terminating zero unit.
		for (wchar_t c : part.name)
		{
			out.push_back(uint8_t(uint32_t(c)));
			out.push_back(uint8_t(uint32_t(c) >> 8));
		}
		out.push_back(0);
		out.push_back(0);
		uint32_t minIndex = 0, maxIndex = 0;
		if (part.triangleCount > 0)
		{
			// Starts at the top so that the first index replaces it: indices 4, 9, 6 give 4 and 9.
			// An empty part keeps 0 and 0.
			minIndex = UINT32_MAX;
			for (uint32_t i = part.firstIndex; i < part.firstIndex + part.triangleCount * 3; ++i)
			{
				minIndex = std::min(minIndex, geometry.getIndices()[i]);
				maxIndex = std::max(maxIndex, geometry.getIndices()[i]);
			}
		}
		putInt(out, PtTriangles);
		out.push_back(1);
		putInt(out, int32_t(part.firstIndex));
		putInt(out, int32_t(part.triangleCount));
		putInt(out, int32_t(minIndex));
		putInt(out, int32_t(maxIndex));
	}

	float boundsMin[3], boundsMax[3];
	geometry.getBounds(boundsMin, boundsMax);
	for (float value : boundsMin)
		putFloat(out, value);
	for (float value : boundsMax)
		putFloat(out, value);
}

}
