/*
 * Sets up how world content is loaded, built and drawn. The calls depend on their order: create
 * makes the entity builder, createResourceFactories hands it to the scene factory, and
 * createEntityFactories fills it with the factories for each kind of entity. After that,
 * createWorldRenderer can be called for each renderer needed, and reconfigure changes the values
 * that later ones start with. destroy empties the builder and lets go of the other servers, after
 * which no more renderers are made.
 */
#include "Framework/WorldServer.h"

#include <algorithm>

#include "Animation/AnimatedMeshEntityFactory.h"
#include "Animation/Path/PathEntityFactory.h"
#include "Animation/Path/PathEntityRenderer.h"
#include "Core/Settings/Settings.h"
#include "Framework/IEnvironment.h"
#include "Framework/IPhysicsServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/SettingsKeys.h"
#include "Mesh/Instance/InstanceMeshEntityRenderer.h"
#include "Mesh/MeshEntityFactory.h"
#include "Mesh/MeshEntityRenderer.h"
#include "Physics/Entity/EntityRenderer.h"
#include "Physics/PhysicsManager.h"
#include "Resource/IResourceManager.h"
#include "Scene/SceneFactory.h"
#include "Spray/EffectEntityFactory.h"
#include "Spray/EffectEntityRenderer.h"
#include "Terrain/EntityFactory.h"
#include "Terrain/EntityRenderer.h"
#include "Weather/WeatherEntityFactory.h"
#include "Weather/WeatherEntityRenderer.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/LightEntityRenderer.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/PostProcess/PostProcessFactory.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderer.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.WorldServer", WorldServer, IWorldServer)

WorldServer::WorldServer() = default;

// Defined here rather than in the header, which only forward-declares the classes its Ref members
// point to; releasing them needs the full definitions.
WorldServer::~WorldServer() = default;

bool WorldServer::create(const Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer)
{
	// Both factory methods use this builder without a null check, so create has to run before
	// them.
	m_entityBuilder = new world::EntityBuilder();
	m_renderServer = renderServer;
	m_resourceServer = resourceServer;
	// Without settings the count stays 0. A negative setting is raised to 0 as well, so -4 is
	// stored as 0 and 4 stays 4.
	if (settings)
		m_multiSample.store(std::max(keys::RenderMultiSample.read(*settings), 0), std::memory_order_relaxed);
	return true;
}

// The environment's resource and render servers, its database and its settings are used unchecked,
// so all of them must exist by now.
void WorldServer::createResourceFactories(IEnvironment* environment)
{
	resource::IResourceManager* resourceManager = environment->getResourceServer()->getResourceManager();
	resourceManager->addFactory(new world::PostProcessFactory(environment->getDatabase()));
	const int32_t shadowQuality = keys::WorldShadowQuality.read(*environment->getSettings());
	// The factory is kept as a member besides being registered, because reconfigure needs it to
	// change the shadow quality.
	m_sceneFactory = new scene::SceneFactory(environment->getDatabase(), environment->getRenderServer()->getRenderSystem(), m_entityBuilder, shadowQuality);
	resourceManager->addFactory(m_sceneFactory);
}

// Besides the builder, this needs the physics server in place: the animated mesh factory is given
// its physics manager.
void WorldServer::createEntityFactories(IEnvironment* environment)
{
	resource::IResourceManager* resourceManager = environment->getResourceServer()->getResourceManager();
	render::IRenderSystem* renderSystem = environment->getRenderServer()->getRenderSystem();
	m_entityBuilder->addFactory(new world::WorldEntityFactory(environment->getDatabase()));
	m_entityBuilder->addFactory(new mesh::MeshEntityFactory(resourceManager));
	m_entityBuilder->addFactory(new animation::AnimatedMeshEntityFactory(resourceManager, environment->getPhysicsServer()->getPhysicsManager()));
	m_entityBuilder->addFactory(new animation::PathEntityFactory());
	m_entityBuilder->addFactory(new spray::EffectEntityFactory(resourceManager));
	m_entityBuilder->addFactory(new terrain::EntityFactory(resourceManager, renderSystem));
	m_entityBuilder->addFactory(new weather::WeatherEntityFactory(resourceManager, renderSystem));
}

bool WorldServer::reconfigure(const Settings* settings)
{
	// Missing settings count as success and leave the present values alone.
	if (!settings)
		return true;
	// The scene factory is absent until createResourceFactories has run; the multisample count
	// below is updated either way.
	if (m_sceneFactory)
		m_sceneFactory->setMaxShadowQuality(keys::WorldShadowQuality.read(*settings));
	m_multiSample.store(std::max(keys::RenderMultiSample.read(*settings), 0), std::memory_order_relaxed);
	return true;
}

void WorldServer::destroy()
{
	m_resourceServer = nullptr;
	m_renderServer = nullptr;
	// Releasing the reference alone would not empty the builder, because the scene factory shares
	// it; hence the explicit clear first. The null check lets destroy run without a create, or
	// twice.
	if (m_entityBuilder)
		m_entityBuilder->clear();
	m_entityBuilder = nullptr;
}

// Null before create and after destroy.
world::IEntityBuilder* WorldServer::getEntityBuilder()
{
	return m_entityBuilder;
}

Ref<world::WorldRenderer> WorldServer::createWorldRenderer(const world::WorldRenderSettings* settings, world::WorldEntityRenderers* extraRenderers)
{
	// The server references are null before create and after destroy, so a late request gets null
	// instead of a renderer.
	if (!settings || !m_renderServer || !m_resourceServer)
		return nullptr;
	render::IRenderSystem* renderSystem = m_renderServer->getRenderSystem();
	render::IRenderView* renderView = m_renderServer->getRenderView();
	if (!renderSystem || !renderView)
		return nullptr;

	// Each world renderer gets its own list with new entity renderers, so two world renderers
	// share none of the standard ones.
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new world::GroupEntityRenderer());
	renderers->add(new world::LightEntityRenderer());
	renderers->add(new mesh::MeshEntityRenderer());
	renderers->add(new mesh::InstanceMeshEntityRenderer());
	renderers->add(new spray::EffectEntityRenderer(renderSystem));
	renderers->add(new animation::PathEntityRenderer());
	renderers->add(new physics::EntityRenderer());
	renderers->add(new weather::WeatherEntityRenderer());
	renderers->add(new terrain::EntityRenderer());
	if (extraRenderers)
	{
		// The extra renderers are added as the same objects, not copies, and come after the
		// standard ones. A caller that passes one list twice therefore shares its entity renderers
		// between both world renderers.
		for (world::IEntityRenderer* renderer : extraRenderers->get())
			renderers->add(renderer);
	}

	Ref<world::WorldRenderer> worldRenderer = new world::WorldRenderer();
	// The multisample count is read once, at this point. If creation fails, the local reference
	// releases the half-made renderer and the caller sees only null.
	if (!worldRenderer->create(*settings, renderers, m_resourceServer->getResourceManager(), renderSystem, renderView, getMultiSample(), FrameCount))
		return nullptr;
	return worldRenderer;
}

}
