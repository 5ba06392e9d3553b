#pragma once

#include "Core/Ref.h"
#include "Resource/ResourceRef.h"
#include "World/Entity/SpatialEntityData.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::script
{
class IScriptContext;
}

namespace korvane::world
{
class Entity;
class IEntityBuilder;
}

namespace game
{

class GameEntityResources;

/*! The description of a scripted game entity: placement, name and, from version 1 of the
 * concrete description, its resource tables. Never stored by itself.
 */
class GameEntityData : public korvane::world::SpatialEntityData
{
	KORVANE_RTTI_CLASS;

public:
	GameEntityData();

	~GameEntityData() override;

	bool serialize(korvane::ISerializer& s) override;

	//! The new entity, or null; the physics manager may be null.
	virtual korvane::Ref<korvane::world::Entity> createEntity(korvane::world::IEntityBuilder* builder, korvane::resource::IResourceManager* resourceManager,
		korvane::physics::PhysicsManager* physicsManager) const = 0;

	//! Binds the resource tables; true without any.
	bool bindResources(korvane::resource::IResourceManager* resourceManager) const;

	/*! Binds the resource tables, then a copy of the script reference into `outScript`; false
	 * when either cannot be bound, as the kinds' create operations need before they make anything.
	 */
	bool bindResourcesAndScript(korvane::resource::IResourceManager* resourceManager,
		const korvane::resource::ResourceRef<korvane::script::IScriptContext>& script,
		korvane::resource::ResourceRef<korvane::script::IScriptContext>& outScript) const;

	GameEntityResources* getResources() const { return m_resources; }

	void setResources(GameEntityResources* resources);

protected:
	korvane::Ref<GameEntityResources> m_resources;
};

}
