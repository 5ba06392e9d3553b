#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"
#include "Resource/ResourceRef.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{
class EntityData;
class IEntityBuilder;
class IEntityManager;
class PostProcessSettings;
class WorldRenderSettings;
}

namespace korvane::scene
{

class ISceneControllerData;
class Scene;

//! A scene as stored: its render settings, post-processing settings, entity tree and controller.
class SceneResource : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	SceneResource();

	~SceneResource() override;

	/*! Builds a scene whose settings copy has its shadow quality capped at maxShadowQuality.
	 * Null only when the controller cannot be created; missing post-processing settings and a
	 * root that cannot be built are logged and left out.
	 */
	Ref<Scene> createScene(resource::IResourceManager* resourceManager, world::IEntityBuilder* entityBuilder, world::IEntityManager* entityManager, int32_t maxShadowQuality) const;

	bool serialize(ISerializer& serializer) override;

	void setWorldRenderSettings(world::WorldRenderSettings* worldRenderSettings);

	void setPostProcessSettings(const resource::ResourceRef<world::PostProcessSettings>& postProcessSettings);

	void setEntityData(world::EntityData* entityData);

	void setControllerData(ISceneControllerData* controllerData);

	Ref<world::WorldRenderSettings> getWorldRenderSettings() const;

private:
	Ref<world::WorldRenderSettings> m_worldRenderSettings;
	resource::ResourceRef<world::PostProcessSettings> m_postProcessSettings;
	Ref<world::EntityData> m_entityData;
	Ref<ISceneControllerData> m_controllerData;
};

}
