/*
 * Stores a scene's parts and builds live scenes from them. createScene binds the post-processing
 * settings, builds the root entity and then the controller between the builder's begin and end,
 * and gives the scene its own capped copy of the render settings. The stored members are not
 * reassigned by this, so one resource can build several scenes.
 */
#include "Core/Log/Log.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Scene/ISceneController.h"
#include "Scene/ISceneControllerData.h"
#include "Scene/Scene.h"
#include "Scene/SceneResource.h"
#include "World/Entity/Entity.h"
#include "World/Entity/EntityData.h"
#include "World/Entity/IEntityBuilder.h"
#include "World/Entity/IEntityManager.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/WorldRenderSettings.h"

namespace korvane::scene
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.scene.SceneResource", 0, SceneResource, ISerializable)

SceneResource::SceneResource()
:	m_worldRenderSettings(new world::WorldRenderSettings())
{
}

SceneResource::~SceneResource() = default;

Ref<Scene> SceneResource::createScene(resource::IResourceManager* resourceManager, world::IEntityBuilder* entityBuilder, world::IEntityManager* entityManager, int32_t maxShadowQuality) const
{
	// The reference is bound for this scene only; the stored one stays as read.
	resource::ResourceRef<world::PostProcessSettings> postProcessSettings = m_postProcessSettings;
	// With a null GUID nothing is bound and no error is logged; get below then returns whatever
	// object the reference already holds, which may be null.
	if (!postProcessSettings.getGuid().isNull())
	{
		if (!resourceManager || !resourceManager->bind(postProcessSettings))
			log::error << L"Unable to bind post processing settings" << Endl;
		// A failure here does not stop the build: the reference then holds no object, and the
		// scene receives null settings.
		if (!postProcessSettings.validate())
			log::error << L"Unable to validate post processing settings" << Endl;
	}

	// Each begin needs its end, on the failing path below as well, because the factory passes the
	// same builder for scene after scene.
	entityBuilder->begin(entityManager);

	Ref<world::Entity> rootEntity;
	if (m_entityData)
		rootEntity = entityBuilder->create(m_entityData);

	Ref<ISceneController> controller;
	if (m_controllerData)
	{
		// Made after the root entity and before end, with the same builder and entity manager that
		// the tree was built with.
		controller = m_controllerData->createController(entityBuilder, entityManager);
		// Having no controller data is fine, but data that yields no controller fails the whole
		// scene.
		if (!controller)
		{
			entityBuilder->end();
			return nullptr;
		}
	}

	entityBuilder->end();

	// Copied because the cap below writes to it; without the copy, one low cap would stay in the
	// stored settings and limit later scenes too. The defaults stand in when none are stored.
	Ref<world::WorldRenderSettings> worldRenderSettings = m_worldRenderSettings ? new world::WorldRenderSettings(*m_worldRenderSettings) : new world::WorldRenderSettings();
	// The cap only lowers: under a cap of 2, a stored 3 becomes 2 and a stored 1 stays 1.
	if (int32_t(worldRenderSettings->m_shadowsQuality) > maxShadowQuality)
		worldRenderSettings->m_shadowsQuality = world::WorldRenderSettings::ShadowQuality(maxShadowQuality);

	return new Scene(entityManager, controller, rootEntity, worldRenderSettings, postProcessSettings.get());
}

bool SceneResource::serialize(ISerializer& serializer)
{
	// Scene resources have always been accepted whatever a member reports.
	serializer >> ObjectRefMember<world::WorldRenderSettings>(L"worldRenderSettings", m_worldRenderSettings);
	// What is stored for this member is the asset's GUID; createScene does the binding.
	serializer >> resource::Member<world::PostProcessSettings>(L"postProcessSettings", m_postProcessSettings);
	serializer >> ObjectRefMember<world::EntityData>(L"entityData", m_entityData);
	serializer >> ObjectRefMember<ISceneControllerData>(L"controllerData", m_controllerData);
	return true;
}

void SceneResource::setWorldRenderSettings(world::WorldRenderSettings* worldRenderSettings)
{
	m_worldRenderSettings = worldRenderSettings;
}

void SceneResource::setPostProcessSettings(const resource::ResourceRef<world::PostProcessSettings>& postProcessSettings)
{
	m_postProcessSettings = postProcessSettings;
}

void SceneResource::setEntityData(world::EntityData* entityData)
{
	m_entityData = entityData;
}

void SceneResource::setControllerData(ISceneControllerData* controllerData)
{
	m_controllerData = controllerData;
}

Ref<world::WorldRenderSettings> SceneResource::getWorldRenderSettings() const
{
	return m_worldRenderSettings;
}

}
