/*
 * Makes the resource manager and fills it with factories for the asset modules. The manager has to
 * exist before createResourceFactories runs, and the environment must already have its database
 * and its render server, because both are handed to factories here. The destructor empties the
 * manager again to break a circle of references.
 */
#include "Framework/ResourceServer.h"

#include "Animation/AnimationFactory.h"
#include "Flash/FlashMovieResourceFactory.h"
#include "Framework/IEnvironment.h"
#include "Framework/IRenderServer.h"
#include "Mesh/MeshFactory.h"
#include "Resource/ResourceManager.h"
#include "Spray/EffectFactory.h"
#include "Terrain/HeightfieldFactory.h"
#include "Terrain/MaterialMaskFactory.h"
#include "Video/VideoFactory.h"
#include "Weather/CloudMaskFactory.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.ResourceServer", ResourceServer, IResourceServer)

ResourceServer::ResourceServer() = default;

ResourceServer::~ResourceServer()
{
	// The scene factory holds the entity builder, whose factories hold this manager: without
	// this the circle would outlive the application.
	if (m_resourceManager)
		m_resourceManager->removeAllFactories();
}

bool ResourceServer::create()
{
	// Other servers reach this same manager through getResourceManager to add their own factories,
	// so it is made once and not replaced.
	m_resourceManager = new resource::ResourceManager();
	return true;
}

void ResourceServer::createResourceFactories(IEnvironment* environment)
{
	db::Database* database = environment->getDatabase();
	// Fetched once at registration, so the render server must have created its system by now.
	render::IRenderSystem* renderSystem = environment->getRenderServer()->getRenderSystem();

	m_resourceManager->addFactory(new animation::AnimationFactory(database));
	m_resourceManager->addFactory(new mesh::MeshFactory(database, renderSystem));
	m_resourceManager->addFactory(new spray::EffectFactory(database));
	m_resourceManager->addFactory(new flash::FlashMovieResourceFactory(database));
	m_resourceManager->addFactory(new terrain::HeightfieldFactory(database, renderSystem));
	m_resourceManager->addFactory(new terrain::MaterialMaskFactory(database));
	m_resourceManager->addFactory(new video::VideoFactory(database, renderSystem));
	m_resourceManager->addFactory(new weather::CloudMaskFactory(database));
}

}
