#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace game::content
{

/*! Triangles made in code, in named parts, with a position, a normal and a texture coordinate per
 * vertex; written as a render mesh by `RenderMeshWriter`.
 */
class MeshGeometry
{
public:
	struct Vertex
	{
		float position[3];
		float normal[3];
		float uv[2];
	};

	struct Part
	{
		std::wstring name;
		uint32_t firstIndex = 0;
		uint32_t triangleCount = 0;
	};

	//! Starts a new part; the shapes added after it belong to it.
	void beginPart(const std::wstring& name);

	//! An axis-aligned box, each face with its own normal.
	void addBox(const float centre[3], const float half[3]);

	//! A UV sphere of the given rings and segments.
	void addSphere(const float centre[3], float radius, int32_t rings, int32_t segments);

	//! A quad in the plane through the centre facing +z (or +y when `up`), texture coordinates 0 to 1.
	void addQuad(const float centre[3], float halfWidth, float halfHeight, bool up);

	//! The same vertices moved along their normals by `distance` and shrunk toward the centre by `scale`.
	MeshGeometry burst(float distance, float scale) const;

	const std::vector<Vertex>& getVertices() const { return m_vertices; }

	const std::vector<uint32_t>& getIndices() const { return m_indices; }

	const std::vector<Part>& getParts() const { return m_parts; }

	void getBounds(float outMin[3], float outMax[3]) const;

private:
	std::vector<Vertex> m_vertices;
	std::vector<uint32_t> m_indices;
	std::vector<Part> m_parts;

	void addTriangle(uint32_t a, uint32_t b, uint32_t c);
};

}
