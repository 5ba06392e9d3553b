/*
 * Declares a factory that keeps one resource manager from construction on and uses it for each
 * entity it creates.
 */
#pragma once

#include "Core/Ref.h"
#include "World/Entity/IEntityFactory.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::spray
{

//! Builds effect entities from their descriptions with the resource manager.
class EffectEntityFactory : public world::IEntityFactory
{
	KORVANE_RTTI_CLASS;

public:
	explicit EffectEntityFactory(resource::IResourceManager* resourceManager);

	~EffectEntityFactory() override;

	//! Exactly korvane.spray.EffectEntityData.
	TypeSet getEntityTypes() const override;

	// The builder is not used.
	Ref<world::Entity> createEntity(world::IEntityBuilder* builder, const world::EntityData& entityData) const override;

private:
	// Passed on at each createEntity; with a null manager every creation yields null.
	Ref<resource::IResourceManager> m_resourceManager;
};

}
