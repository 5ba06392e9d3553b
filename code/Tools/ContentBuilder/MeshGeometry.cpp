/*
 * Collects vertices, indices and named parts in three growing arrays as shapes are added one after
 * another. Each shape remembers the vertex count it started at and hands absolute indices to
 * addTriangle, which credits the triangle to the part opened last. Parts therefore cover
 * consecutive runs of the index array, and a part has to be opened before its shapes are added.
 */
#include "Tools/ContentBuilder/MeshGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game::content
{

void MeshGeometry::beginPart(const std::wstring& name)
{
	Part part;
	part.name = name;
	part.firstIndex = uint32_t(m_indices.size());
	m_parts.push_back(part);
}

void MeshGeometry::addTriangle(uint32_t a, uint32_t b, uint32_t c)
{
	// A shape added before any part is opened still needs a part to count its triangles, so one
	// named Default is made.
	if (m_parts.empty())
		beginPart(L"Default");
	m_indices.insert(m_indices.end(), { a, b, c });
	m_parts.back().triangleCount++;
}

void MeshGeometry::addBox(const float centre[3], const float half[3])
{
	// Each face: its normal axis and sign; corners wound counter-clockwise seen from outside.
	for (int axis = 0; axis < 3; ++axis)
	{
		for (int sign = -1; sign <= 1; sign += 2)
		{
			// The two other axes are taken in cyclic order, so u cross v points along +axis: for
			// axis 1, u is z and v is x, and z cross x is +y. Four vertices per face, 24 per box,
			// keep the normals flat.
			const int u = (axis + 1) % 3;
			const int v = (axis + 2) % 3;
			const uint32_t first = uint32_t(m_vertices.size());
			const float corners[4][2] = { { -1.0f, -1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f }, { -1.0f, 1.0f } };
			for (const auto& corner : corners)
			{
				Vertex vertex{};
				vertex.position[axis] = centre[axis] + float(sign) * half[axis];
				vertex.position[u] = centre[u] + corner[0] * half[u];
				vertex.position[v] = centre[v] + corner[1] * half[v];
				vertex.normal[axis] = float(sign);
				vertex.uv[0] = corner[0] * 0.5f + 0.5f;
				vertex.uv[1] = corner[1] * 0.5f + 0.5f;
				m_vertices.push_back(vertex);
			}
			if (sign > 0)
			{
				addTriangle(first, first + 1, first + 2);
				addTriangle(first, first + 2, first + 3);
			}
			else
			{
				// Seen from the negative side the same corners run clockwise, so the last two
				// indices are swapped.
				addTriangle(first, first + 2, first + 1);
				addTriangle(first, first + 3, first + 2);
			}
		}
	}
}

void MeshGeometry::addSphere(const float centre[3], float radius, int32_t rings, int32_t segments)
{
	const double pi = 3.14159265358979323846;
	const uint32_t first = uint32_t(m_vertices.size());
	for (int32_t r = 0; r <= rings; ++r)
	{
		const double theta = pi * double(r) / double(rings);
		// One column more than there are segments: the first and last lie at the same place but
		// carry u = 0 and u = 1, so the texture does not run backwards across the seam. Rings and
		// segments must be at least 1, as both are divisors.
		for (int32_t s = 0; s <= segments; ++s)
		{
			const double phi = 2.0 * pi * double(s) / double(segments);
			const float n[3] = { float(std::sin(theta) * std::cos(phi)), float(std::cos(theta)), float(std::sin(theta) * std::sin(phi)) };
			Vertex vertex{};
			for (int i = 0; i < 3; ++i)
			{
				vertex.normal[i] = n[i];
				vertex.position[i] = centre[i] + n[i] * radius;
			}
			vertex.uv[0] = float(s) / float(segments);
			vertex.uv[1] = float(r) / float(rings);
			m_vertices.push_back(vertex);
		}
	}
	const uint32_t row = uint32_t(segments + 1);
	for (int32_t r = 0; r < rings; ++r)
	{
		for (int32_t s = 0; s < segments; ++s)
		{
			const uint32_t a = first + uint32_t(r) * row + uint32_t(s);
			const uint32_t b = a + row;
			// Wound counter-clockwise seen from outside. In the first and last rings one triangle
			// of each pair collapses, because a whole row of vertices meets at the pole.
			addTriangle(a, a + 1, b);
			addTriangle(a + 1, b + 1, b);
		}
	}
}

void MeshGeometry::addQuad(const float centre[3], float halfWidth, float halfHeight, bool up)
{
	const uint32_t first = uint32_t(m_vertices.size());
	const float corners[4][2] = { { -1.0f, -1.0f }, { 1.0f, -1.0f }, { 1.0f, 1.0f }, { -1.0f, 1.0f } };
	for (const auto& corner : corners)
	{
		Vertex vertex{};
		vertex.position[0] = centre[0] + corner[0] * halfWidth;
		if (up)
		{
			vertex.position[1] = centre[1];
			// The page's upward direction becomes -z here, which keeps the corners
			// counter-clockwise seen from above.
			vertex.position[2] = centre[2] - corner[1] * halfHeight;
			vertex.normal[1] = 1.0f;
		}
		else
		{
			vertex.position[1] = centre[1] + corner[1] * halfHeight;
			vertex.position[2] = centre[2];
			vertex.normal[2] = 1.0f;
		}
		// The movie's top row at the quad's top edge.
		vertex.uv[0] = corner[0] * 0.5f + 0.5f;
		vertex.uv[1] = 0.5f - corner[1] * 0.5f;
		m_vertices.push_back(vertex);
	}
	addTriangle(first, first + 1, first + 2);
	addTriangle(first, first + 2, first + 3);
}

MeshGeometry MeshGeometry::burst(float distance, float scale) const
{
	// Indices, parts and normals are kept, so vertex n of the copy matches vertex n of the source,
	// as blending needs. The scaling is about the origin, which suits a shape centred there.
	MeshGeometry out = *this;
	for (Vertex& vertex : out.m_vertices)
		for (int i = 0; i < 3; ++i)
			vertex.position[i] = vertex.position[i] * scale + vertex.normal[i] * distance;
	return out;
}

void MeshGeometry::getBounds(float outMin[3], float outMax[3]) const
{
	for (int i = 0; i < 3; ++i)
	{
		outMin[i] = m_vertices.empty() ? 0.0f : std::numeric_limits<float>::max();
		// The start is the negated maximum because min() for a float is the smallest positive
		// value, which would hide negative coordinates.
		outMax[i] = m_vertices.empty() ? 0.0f : -std::numeric_limits<float>::max();
	}
	for (const Vertex& vertex : m_vertices)
		for (int i = 0; i < 3; ++i)
		{
			outMin[i] = std::min(outMin[i], vertex.position[i]);
			outMax[i] = std::max(outMax[i], vertex.position[i]);
		}
}

}
