/*
 * Holds mesh entities under names and forwards updates, moves and draws to them, skipping entries
 * that are null. m_transform is the reference for placement: setTransform moves the parts by the
 * change from it, and getBoundingBox uses its inverse to bring their boxes into the composite's
 * own space.
 */
#include "Mesh/Composite/CompositeMeshEntity.h"
#include "World/WorldContext.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.CompositeMeshEntity", CompositeMeshEntity, MeshEntity)

CompositeMeshEntity::CompositeMeshEntity(const Transform& transform)
:	MeshEntity(transform)
{
}

CompositeMeshEntity::~CompositeMeshEntity() = default;

Ref<MeshEntity> CompositeMeshEntity::getEntity(const std::wstring& name) const
{
	auto it = m_entities.find(name);
	return it != m_entities.end() ? it->second : nullptr;
}

void CompositeMeshEntity::setEntity(const std::wstring& name, MeshEntity* entity)
{
	m_entities[name] = entity;
}

// The composite draws nothing with its own transform, so its previous one is left alone.
void CompositeMeshEntity::update(const world::EntityUpdate* update)
{
	for (auto& [name, entity] : m_entities)
	{
		if (entity)
			entity->update(update);
	}
}

void CompositeMeshEntity::setTransform(const Transform& transform)
{
	// The change from the old placement to the new one, applied in front of each part's own
	// transform. Moving the composite from x = 10 to x = 15 gives +5, so a part at x = 12 goes to
	// 17.
	const Transform delta = transform * m_transform.inverse();
	for (auto& [name, entity] : m_entities)
	{
		if (!entity)
			continue;
		Transform current = Transform::identity();
		// A part that reports no transform is not moved.
		if (entity->getTransform(current))
			entity->setTransform(delta * current);
	}
	// Must come after the delta has been taken from the old value.
	m_transform = transform;
}

Aabb CompositeMeshEntity::getBoundingBox() const
{
	Aabb result;
	const Transform inverse = m_transform.inverse();
	for (const auto& [name, entity] : m_entities)
	{
		if (!entity)
			continue;
		const Aabb box = entity->getBoundingBox();
		if (box.empty())
			continue;
		Transform transform = Transform::identity();
		entity->getTransform(transform);
		// The part's transform acts first and takes the box out of the part's space; the inverse
		// then takes it into the composite's.
		const Aabb moved = box.transform(inverse * transform);
		if (!moved.empty())
		{
			result.grow(moved.mn);
			result.grow(moved.mx);
		}
	}
	return result;
}

void CompositeMeshEntity::render(world::WorldContext* worldContext, world::WorldRenderView* worldRenderView, float)
{
	for (auto& [name, entity] : m_entities)
	{
		if (!entity)
			continue;
		// The composite's parameter overwrites the part's own at each draw.
		entity->setUserParameter(m_userParameter);
		worldContext->render(worldRenderView, entity);
	}
	m_first = false;
}

}
