/*
 * Carries geometry from the mesh reader to whatever draws it: the reader gets the mesh and its
 * buffers from a factory, fills the buffers, then sets the parts and last the bounding box. The
 * setters only store what they are given, so keeping layout, buffers and parts in agreement is the
 * caller's task.
 */
#pragma once

#include <string>
#include <vector>
#include "Core/Math/Aabb.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Render/IndexBuffer.h"
#include "Render/Types.h"
#include "Render/VertexBuffer.h"

namespace korvane::render
{

//! Drawable geometry: one vertex buffer in one layout, one index buffer, named parts (one draw each) and a bounding box.
class Mesh : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct Part
	{
		std::wstring name;
		Primitives primitives;
	};

	const VertexElements& getVertexElements() const { return m_vertexElements; }

	void setVertexElements(const VertexElements& vertexElements) { m_vertexElements = vertexElements; }

	// Null for a mesh the factory made with a vertex buffer size of 0.
	Ref<VertexBuffer> getVertexBuffer() const { return m_vertexBuffer; }

	void setVertexBuffer(VertexBuffer* vertexBuffer) { m_vertexBuffer = vertexBuffer; }

	Ref<IndexBuffer> getIndexBuffer() const { return m_indexBuffer; }

	void setIndexBuffer(IndexBuffer* indexBuffer) { m_indexBuffer = indexBuffer; }

	// A later setParts changes the vector behind this reference and invalidates iterators into it.
	const std::vector<Part>& getParts() const { return m_parts; }

	void setParts(const std::vector<Part>& parts) { m_parts = parts; }

	const Aabb& getBoundingBox() const { return m_boundingBox; }

	void setBoundingBox(const Aabb& boundingBox) { m_boundingBox = boundingBox; }

private:
	VertexElements m_vertexElements;
	Ref<VertexBuffer> m_vertexBuffer;
	Ref<IndexBuffer> m_indexBuffer;
	std::vector<Part> m_parts;
	Aabb m_boundingBox;
};

}
