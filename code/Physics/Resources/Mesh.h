#pragma once

#include <cstdint>
#include <vector>
#include "Core/Math/Vector4.h"
#include "Core/Memory/AlignedArray.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/AssetType.h"

namespace korvane
{
class IStream;
}

namespace korvane::physics
{

/*! Collision geometry of a physics mesh: the concave triangles that bodies which never move
 * collide with, and the triangles of the convex hull used for moving bodies. The arrays are
 * laid out as stored and used in place by the dynamics library.
 */
class Mesh : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct Triangle
	{
		uint32_t indices[3];
	};

	Mesh();

	~Mesh() override;

	/*! Reads a "Data" stream of version 2. A stream whose counts do not match its data, or whose
	 * triangles name vertices past the vertex count, is refused with one error line; the mesh is
	 * left untouched whenever the read fails.
	 */
	bool read(IStream* stream);

	const AlignedArray<Vector4>& getVertices() const { return m_vertices; }

	const std::vector<Triangle>& getShapeTriangles() const { return m_shapeTriangles; }

	const std::vector<Triangle>& getHullTriangles() const { return m_hullTriangles; }

private:
	AlignedArray<Vector4> m_vertices;
	std::vector<Triangle> m_shapeTriangles;
	std::vector<Triangle> m_hullTriangles;
};

}

namespace korvane::resource
{

//! Physics meshes are made from assets whose object is a physics mesh resource.
template <>
struct AssetType<physics::Mesh>
{
	static const TypeInfo& getTypeInfo();
};

}
