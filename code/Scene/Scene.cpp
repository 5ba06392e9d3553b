/*
 * Holds the live parts of a scene by reference and forwards work to them: update drives the
 * controller and then the entity tree, and build hands the root entity to the world renderer.
 * After destroy every part is null, so update and build do nothing and the getters return null.
 */
#include "Scene/ISceneController.h"
#include "Scene/Scene.h"
#include "World/Entity/Entity.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/IEntityManager.h"
#include "World/PostProcess/PostProcessSettings.h"
#include "World/WorldRenderSettings.h"
#include "World/WorldRenderer.h"

namespace korvane::scene
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.scene.Scene", Scene, Object)

Scene::Scene(
	world::IEntityManager* entityManager,
	ISceneController* controller,
	world::Entity* rootEntity,
	world::WorldRenderSettings* worldRenderSettings,
	world::PostProcessSettings* postProcessSettings
)
:	m_entityManager(entityManager)
,	m_rootEntity(rootEntity)
,	m_controller(controller)
,	m_worldRenderSettings(worldRenderSettings)
,	m_postProcessSettings(postProcessSettings)
{
}

Scene::~Scene() = default;

void Scene::update(float time, float deltaTime)
{
	if (m_controller)
		m_controller->update(this, time, deltaTime);
	if (m_rootEntity)
	{
		// Entities receive the delta time alone; the absolute time reaches just the controller.
		world::EntityUpdate update(deltaTime);
		m_rootEntity->update(&update);
	}
}

void Scene::build(world::WorldRenderer* worldRenderer, world::WorldRenderView& worldRenderView, int32_t frame)
{
	if (m_rootEntity)
		worldRenderer->build(worldRenderView, m_rootEntity, frame);
}

void Scene::destroy()
{
	if (m_rootEntity)
	{
		// Dropping the reference would not tear the tree down while someone else still holds the
		// root, so it is told to destroy itself first, with the entity manager still held here.
		m_rootEntity->destroy();
		m_rootEntity = nullptr;
	}
	m_entityManager = nullptr;
	m_controller = nullptr;
	m_worldRenderSettings = nullptr;
	m_postProcessSettings = nullptr;
}

Ref<world::IEntityManager> Scene::getEntityManager() const
{
	return m_entityManager;
}

Ref<world::Entity> Scene::getRootEntity() const
{
	return m_rootEntity;
}

Ref<ISceneController> Scene::getController() const
{
	return m_controller;
}

Ref<world::WorldRenderSettings> Scene::getWorldRenderSettings() const
{
	return m_worldRenderSettings;
}

Ref<world::PostProcessSettings> Scene::getPostProcessSettings() const
{
	return m_postProcessSettings;
}

}
