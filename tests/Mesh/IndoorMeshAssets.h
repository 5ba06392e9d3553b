#pragma once

#include <cmath>
#include <vector>
#include "Core/Math/Frustum.h"
#include "Core/Math/Matrix44.h"
#include "Mesh/Indoor/IndoorMeshResource.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshStreamWriter.h"

namespace korvane::mesh::test
{

/*! Three rooms along +z, each 2 × 2 wide and 10 long: room 0 from z = 0 to 10, room 1 to 20 and
 * room 2 to 30. Portal 0 joins rooms 0 and 1 through a 0.4 × 0.4 square around the z axis at
 * z = 10; portal 1 joins rooms 1 and 2 through a window off the axis at z = 20, x from 0.2 to
 * 0.5 and y from -0.1 to 0.1. Room i draws render-mesh part i in the world technique "Default".
 */
inline Ref<IndoorMeshResource> corridorResource(const Guid& shader)
{
	Ref<IndoorMeshResource> resource = new IndoorMeshResource();
	resource->setShader(shader);
	for (int i = 0; i < 3; ++i)
	{
		IndoorMeshResource::Sector sector;
		sector.min = Vector4(-1.0f, -1.0f, 10.0f * i, 1.0f);
		sector.max = Vector4(1.0f, 1.0f, 10.0f * (i + 1), 1.0f);
		sector.parts[L"Default"].push_back({ L"Test", uint32_t(i), true });
		resource->getSectors().push_back(sector);
	}
	IndoorMeshResource::Portal first;
	for (const Vector4& p : { Vector4(-0.2f, -0.2f, 10, 1), Vector4(0.2f, -0.2f, 10, 1), Vector4(0.2f, 0.2f, 10, 1), Vector4(-0.2f, 0.2f, 10, 1) })
		first.pts.push_back(p);
	first.sectorA = 0;
	first.sectorB = 1;
	IndoorMeshResource::Portal second;
	for (const Vector4& p : { Vector4(0.2f, -0.1f, 20, 1), Vector4(0.5f, -0.1f, 20, 1), Vector4(0.5f, 0.1f, 20, 1), Vector4(0.2f, 0.1f, 20, 1) })
		second.pts.push_back(p);
	second.sectorA = 1;
	second.sectorB = 2;
	resource->getPortals().push_back(first);
	resource->getPortals().push_back(second);
	return resource;
}

//! Where room i's quad lies on the screen: its centre in normalised device coordinates.
inline Vector4 cellScreenCentre(int cell)
{
	static const Vector4 centres[3] = { Vector4(-0.5f, 0.5f, 0, 0), Vector4(0.5f, 0.5f, 0, 0), Vector4(0.0f, -0.5f, 0, 0) };
	return centres[cell];
}

/*! The render mesh of the corridor: one quad per room, given straight in clip space (the
 * ClipSpaceVertexShader passes positions through) so that a pixel tells which rooms drew. Part i
 * ("Cell0" ...) draws room i's quad from index 6i.
 */
inline std::vector<uint8_t> cellMeshBytes()
{
	std::vector<float> vertices;
	std::vector<uint16_t> indices;
	std::vector<StreamPart> parts;
	for (int cell = 0; cell < 3; ++cell)
	{
		const Vector4 c = cellScreenCentre(cell);
		const float h = 0.2f;
		const std::vector<float> quad = { c.x - h, c.y + h, 0.5f, c.x + h, c.y + h, 0.5f, c.x - h, c.y - h, 0.5f, c.x + h, c.y - h, 0.5f };
		vertices.insert(vertices.end(), quad.begin(), quad.end());
		const uint16_t base = uint16_t(cell * 4);
		for (uint16_t index : { 0, 1, 2, 2, 1, 3 })
			indices.push_back(uint16_t(base + index));
		render::Primitives primitives = indexedTriangles(2, 11);
		primitives.offset = cell * 6;
		parts.push_back({ L"Cell" + std::to_wstring(cell), primitives });
	}
	const float box[6] = { -1, -1, 0.5f, 1, 1, 0.5f };
	MeshStreamWriter writer;
	writer.writeMesh(positionLayout(), toBytes(vertices), render::ItUInt16, toBytes(indices), parts, box);
	return writer.bytes();
}

//! Positions in clip space as they are.
inline const char* ClipSpaceVertexShader = R"(
float4 main(float3 p : POSITION0) : POSITION0
{
	return float4(p, 1.0);
}
)";

//! The view of an eye looking along +z, or along -z when turned round (about y).
inline Matrix44 viewFrom(const Vector4& eye, bool turned = false)
{
	if (!turned)
		return Matrix44(Vector4(1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, 1, 0), Vector4(-eye.x, -eye.y, -eye.z, 1));
	return Matrix44(Vector4(-1, 0, 0, 0), Vector4(0, 1, 0, 0), Vector4(0, 0, -1, 0), Vector4(eye.x, -eye.y, eye.z, 1));
}

//! A 90° view from 0.1 to 100.
inline Frustum squareFrustum()
{
	Frustum frustum;
	frustum.buildPerspective(float(M_PI) / 2.0f, 1.0f, 0.1f, 100.0f);
	return frustum;
}

//! Where the eye stands, where it looks, and which rooms it sees through the portals.
struct CorridorView
{
	const char* name;
	Vector4 eye;
	bool turned;
	std::vector<int> cells;
};

/*! Seen from room 0 on the axis, the window of portal 1 shows through portal 0; from 0.6 to the
 * side it does not. From room 1 looking on, portal 0 is behind the eye; from room 2 looking on,
 * both are; turned round in room 2, room 1 shows through the window and room 0 not. An eye in no
 * room sees every room.
 */
inline const std::vector<CorridorView>& corridorViews()
{
	static const std::vector<CorridorView> views = {
		{ "room 0, on the axis", Vector4(0, 0, 1, 1), false, { 0, 1, 2 } },
		{ "room 0, to the side", Vector4(0.6f, 0, 1, 1), false, { 0, 1 } },
		{ "room 1, looking on", Vector4(0, 0, 11, 1), false, { 1, 2 } },
		{ "room 2, looking on", Vector4(0, 0, 25, 1), false, { 2 } },
		{ "room 2, turned round", Vector4(0, 0, 25, 1), true, { 1, 2 } },
		{ "outside every room", Vector4(0, 0, -5, 1), false, { 0, 1, 2 } },
	};
	return views;
}

}
