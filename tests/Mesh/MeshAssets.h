#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "Mesh/MeshResourcePart.h"
#include "Mesh/MeshStreamWriter.h"

namespace korvane::mesh::test
{

//! Position only, as the plain test shaders read it.
inline render::VertexElements positionLayout()
{
	return { render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0) };
}

//! Indexed triangles over the vertices 0 to maxIndex.
inline render::Primitives indexedTriangles(int32_t count, int32_t maxIndex)
{
	render::Primitives primitives;
	primitives.indexed = true;
	primitives.count = count;
	primitives.maxIndex = maxIndex;
	return primitives;
}

//! Two triangles over the square of half size h around (cx, cy) in the plane z, one part "Quad".
inline void writeQuadMesh(MeshStreamWriter& writer, float h, float cx = 0.0f, float cy = 0.0f, float z = 0.5f)
{
	const std::vector<float> vertices = { cx - h, cy + h, z, cx + h, cy + h, z, cx - h, cy - h, z, cx + h, cy - h, z };
	const std::vector<uint16_t> indices = { 0, 1, 2, 2, 1, 3 };
	const render::Primitives primitives = indexedTriangles(2, 3);
	const float box[6] = { cx - h, cy - h, z, cx + h, cy + h, z };
	writer.writeMesh(positionLayout(), toBytes(vertices), render::ItUInt16, toBytes(indices), { { L"Quad", primitives } }, box);
}

inline std::vector<uint8_t> quadMeshBytes(float h, float cx = 0.0f, float cy = 0.0f)
{
	MeshStreamWriter writer;
	writeQuadMesh(writer, h, cx, cy);
	return writer.bytes();
}

//! One part per technique name, each drawing render-mesh part 0 with the shader technique "Test".
inline MeshResourceParts partsFor(std::initializer_list<const wchar_t*> techniques, bool opaque = true)
{
	MeshResourceParts parts;
	for (const wchar_t* technique : techniques)
		parts[technique].push_back({ L"Test", 0, opaque });
	return parts;
}

//! One stored part in the XML form; the render-mesh part by number or, for stream meshes, by name.
inline std::string partXml(const char* technique, const std::string& meshPart, bool opaque)
{
	return std::string("<item><shaderTechnique>") + technique + "</shaderTechnique><meshPart>" + meshPart + "</meshPart><opaque>" +
		(opaque ? "true" : "false") + "</opaque></item>";
}

inline std::string partXml(const char* technique, uint32_t meshPart, bool opaque)
{
	return partXml(technique, std::to_string(meshPart), opaque);
}

//! World, view and projection in registers 0, 4 and 8; row vectors, so p · World · View · Projection.
inline const char* PlainVertexShader = R"(
float4x4 World : register(c0);
float4x4 View : register(c4);
float4x4 Projection : register(c8);
float4 main(float3 p : POSITION0) : POSITION0
{
	return mul(Projection, mul(View, mul(World, float4(p, 1.0))));
}
)";

}
