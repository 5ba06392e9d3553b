#pragma once

#include <map>
#include <string>
#include "Mesh/MeshEntity.h"

namespace korvane::mesh
{

/*! Mesh entities under names, moved, updated and drawn together in name order. Each part is
 * culled and drawn on its own by its renderer; the composite's own box is the union of theirs.
 */
class CompositeMeshEntity : public MeshEntity
{
	KORVANE_RTTI_CLASS;

public:
	explicit CompositeMeshEntity(const Transform& transform);

	~CompositeMeshEntity() override;

	//! The entity under the name, or null.
	Ref<MeshEntity> getEntity(const std::wstring& name) const;

	//! Replaces whatever was stored under the name.
	void setEntity(const std::wstring& name, MeshEntity* entity);

	void update(const world::EntityUpdate* update) override;

	//! Moves every part by the change from the current transform, so they keep their placement.
	void setTransform(const Transform& transform) override;

	//! The union of the parts' boxes in the composite's space; empty without parts.
	Aabb getBoundingBox() const override;

	void render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float distance) override;

	const std::map<std::wstring, Ref<MeshEntity>>& getEntities() const { return m_entities; }

private:
	std::map<std::wstring, Ref<MeshEntity>> m_entities;
};

}
