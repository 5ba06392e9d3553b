/*
 * Keeps a list of meshes in step with a list of their locked vertex pointers, entry i of both
 * belonging together. add() locks and appends to both, unlockAll() unlocks and empties both, and a
 * move passes the locks on without unlocking.
 */
#include "Mesh/Blend/BlendSources.h"

#include <utility>
#include "Render/VertexBuffer.h"

namespace korvane::mesh
{

BlendSources::~BlendSources()
{
	unlockAll();
}

BlendSources::BlendSources(BlendSources&& other) noexcept
:	m_meshes(std::move(other.m_meshes))
,	m_vertices(std::move(other.m_vertices))
{
	// Emptied so that the other holder's destructor does not unlock the same buffers again.
	other.m_meshes.clear();
	other.m_vertices.clear();
}

BlendSources& BlendSources::operator=(BlendSources&& other) noexcept
{
	if (this != &other)
	{
		// Must precede the assignments, which drop the meshes needed to unlock.
		unlockAll();
		m_meshes = std::move(other.m_meshes);
		m_vertices = std::move(other.m_vertices);
		other.m_meshes.clear();
		other.m_vertices.clear();
	}
	return *this;
}

bool BlendSources::add(render::Mesh* mesh)
{
	// Held for the call, so a mesh handed over without a reference is freed when it is refused.
	Ref<render::Mesh> held(mesh);
	render::VertexBuffer* vertexBuffer = mesh ? mesh->getVertexBuffer() : nullptr;
	const void* vertices = vertexBuffer ? vertexBuffer->lock() : nullptr;
	if (!vertices)
		return false;
	m_meshes.push_back(mesh);
	m_vertices.push_back(static_cast<const uint8_t*>(vertices));
	return true;
}

void BlendSources::unlockAll()
{
	for (render::Mesh* mesh : m_meshes)
		mesh->getVertexBuffer()->unlock();
	m_meshes.clear();
	m_vertices.clear();
}

}
