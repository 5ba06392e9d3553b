#pragma once

#include "Core/Ref.h"
#include "Framework/IPhysicsServer.h"

namespace palisar
{

/*! Creates the physics manager the settings name ("Physics.Type") with the fixed step of 1/60 s
 * and registers the physics resource and entity factories.
 *
 * Loader threads and the step: the manager takes its own lock around each step and around the
 * creation, enabling, disabling and destruction of bodies and joints, so a "Loader" thread may
 * build physics entities (bodies are created outside the simulation, placed, then enabled) while
 * the main thread steps. What a loader must not do is move or push a body once it is enabled.
 */
class PhysicsServer : public IPhysicsServer
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr float TimeStep = 1.0f / 60.0f;

	PhysicsServer();

	~PhysicsServer() override;

	bool create(const korvane::Settings* settings);

	void createResourceFactories(IEnvironment* environment) override;

	void createEntityFactories(IEnvironment* environment) override;

	void destroy() override;

	korvane::physics::PhysicsManager* getPhysicsManager() override { return m_physicsManager; }

private:
	korvane::Ref<korvane::physics::PhysicsManager> m_physicsManager;
};

}
