/*
 * Turns a scene GUID into a live scene: create reads the stored SceneResource from the database
 * and lets it build the scene with the shared entity builder and the current shadow cap. The
 * resource manager reaches it through the type set, which holds Scene alone.
 */
#include "Database/Database.h"
#include "Render/IRenderSystem.h"
#include "Scene/Scene.h"
#include "Scene/SceneFactory.h"
#include "Scene/SceneResource.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/IEntityBuilder.h"

namespace korvane::scene
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.scene.SceneFactory", SceneFactory, resource::IResourceFactory)

SceneFactory::SceneFactory(db::Database* database, render::IRenderSystem* renderSystem, world::IEntityBuilder* entityBuilder, int32_t maxShadowQuality)
:	m_database(database)
,	m_renderSystem(renderSystem)
,	m_entityBuilder(entityBuilder)
,	m_maxShadowQuality(maxShadowQuality)
{
}

SceneFactory::~SceneFactory() = default;

SceneFactory::TypeSet SceneFactory::getResourceTypes() const
{
	return { &Scene::getClassTypeInfo() };
}

bool SceneFactory::isCacheable() const
{
	// Binds of one GUID through the same manager therefore share a handle, and with it one live
	// scene and its state.
	return true;
}

Ref<Object> SceneFactory::create(resource::IResourceManager* resourceManager, const TypeInfo&, const Guid& guid) const
{
	Ref<SceneResource> sceneResource = m_database ? m_database->getObjectReadOnly<SceneResource>(guid) : nullptr;
	if (!sceneResource || !m_entityBuilder)
		return nullptr;

	Ref<world::EntityManager> entityManager = new world::EntityManager();
	return sceneResource->createScene(resourceManager, m_entityBuilder, entityManager, m_maxShadowQuality);
}

void SceneFactory::setMaxShadowQuality(int32_t maxShadowQuality)
{
	// Read at the next create; a scene already built keeps its quality until it is created again.
	m_maxShadowQuality = maxShadowQuality;
}

}
