#pragma once

#include <cstdint>
#include <vector>
#include "Core/RefArray.h"
#include "Render/Resource/Mesh.h"

namespace korvane::mesh
{

/*! The base and target meshes of a blend, each with its vertex buffer locked for reading for as
 * long as the holder lives: the blend reads the vertices without locking, and whoever gives up
 * the meshes (a blend mesh going away, or a mesh resource whose data failed a check) unlocks them
 * by letting the holder go. Moved, never copied.
 */
class BlendSources
{
public:
	BlendSources() = default;

	~BlendSources();

	BlendSources(BlendSources&& other) noexcept;

	BlendSources& operator=(BlendSources&& other) noexcept;

	BlendSources(const BlendSources&) = delete;

	BlendSources& operator=(const BlendSources&) = delete;

	//! Locks the mesh's vertex buffer and keeps both; false, and nothing kept, when it cannot be locked.
	bool add(render::Mesh* mesh);

	size_t size() const { return m_meshes.size(); }

	render::Mesh* getMesh(size_t index) const { return m_meshes[index]; }

	//! The locked vertices of every mesh, in order: the base first.
	const std::vector<const uint8_t*>& getVertices() const { return m_vertices; }

private:
	RefArray<render::Mesh> m_meshes;
	std::vector<const uint8_t*> m_vertices;

	void unlockAll();
};

}
