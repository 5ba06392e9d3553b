/*
 * Creates the physics manager whose type the settings name, then registers the factories that let
 * the resource and entity systems build physics objects. Call create before createEntityFactories,
 * which hands on the manager held at that moment.
 */
#include "Framework/PhysicsServer.h"

#include "Core/Log/Log.h"
#include "Core/Settings/Settings.h"
#include "Framework/CreateByName.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Framework/IWorldServer.h"
#include "Framework/SettingsKeys.h"
#include "Physics/Entity/EntityFactory.h"
#include "Physics/PhysicsManager.h"
#include "Physics/Resources/HeightfieldFactory.h"
#include "Physics/Resources/MeshFactory.h"
#include "Resource/IResourceManager.h"
#include "World/Entity/IEntityBuilder.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.PhysicsServer", PhysicsServer, IPhysicsServer)

PhysicsServer::PhysicsServer() = default;

PhysicsServer::~PhysicsServer() = default;

bool PhysicsServer::create(const Settings* settings)
{
	if (!settings)
		return false;
	Ref<physics::PhysicsManager> physicsManager = createByName<physics::PhysicsManager>(keys::PhysicsType.read(*settings));
	if (!physicsManager)
		return false;
	if (!physicsManager->create(TimeStep))
	{
		log::error << L"Physics server failed; unable to create physics manager" << Endl;
		return false;
	}
	// Reached only after the manager's own create succeeded; on the failure paths the local
	// reference is simply dropped.
	m_physicsManager = physicsManager;
	return true;
}

// Uses the environment's resource server and database but not the physics manager, so it does not
// depend on create.
void PhysicsServer::createResourceFactories(IEnvironment* environment)
{
	resource::IResourceManager* resourceManager = environment->getResourceServer()->getResourceManager();
	resourceManager->addFactory(new physics::HeightfieldFactory(environment->getDatabase()));
	resourceManager->addFactory(new physics::MeshFactory(environment->getDatabase()));
}

void PhysicsServer::createEntityFactories(IEnvironment* environment)
{
	// Needs the world server's entity builder as well as the resource manager, so both servers
	// must be set up by now.
	environment->getWorldServer()->getEntityBuilder()->addFactory(
		new physics::EntityFactory(environment->getResourceServer()->getResourceManager(), m_physicsManager));
}

void PhysicsServer::destroy()
{
	// Does nothing when create never succeeded or destroy has already run.
	if (m_physicsManager)
	{
		m_physicsManager->destroy();
		m_physicsManager = nullptr;
	}
}

}
