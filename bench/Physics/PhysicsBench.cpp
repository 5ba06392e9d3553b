#include <cmath>
#include <memory>
#include <vector>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include "Physics/Body.h"
#include "Physics/Bullet/HeightfieldShapeBullet.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/HeightfieldShapeDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/Resources/Heightfield.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"

// 1,000 spheres falling onto a rolling heightfield for two seconds of steps, once through the
// physics manager and once with the same shapes and settings stepped in Bullet directly. The
// ratio of the two times is what the manager's wrapping costs.

using namespace korvane;
using namespace korvane::physics;

namespace
{

constexpr int Side = 10;
constexpr int Steps = 120;
constexpr float Radius = 0.4f;

Vector4 spherePosition(int i)
{
	const int x = i % Side, y = (i / Side) % Side, z = i / (Side * Side);
	return Vector4(float(x) * 1.2f - 6.0f, 2.0f + float(y) * 1.2f, float(z) * 1.2f - 6.0f, 0.0f);
}

Ref<Heightfield> rollingHeightfield()
{
	const uint32_t size = 64;
	Ref<Heightfield> heightfield = new Heightfield(size, Vector4(64, 4, 64, 0));
	for (uint32_t j = 0; j < size; ++j)
	{
		for (uint32_t i = 0; i < size; ++i)
			heightfield->getHeights()[j * size + i] = 0.5f * std::sin(float(i) * 0.3f) * std::cos(float(j) * 0.2f);
	}
	return heightfield;
}

class HeightfieldSource : public resource::IResourceFactory
{
public:
	explicit HeightfieldSource(Heightfield* heightfield) : m_heightfield(heightfield) {}

	TypeSet getResourceTypes() const override { return { &Heightfield::getClassTypeInfo() }; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid&) const override { return m_heightfield; }

private:
	Ref<Heightfield> m_heightfield;
};

void BM_ManagerSpheresOnHeightfield(benchmark::State& state)
{
	Ref<resource::ResourceManager> resources = new resource::ResourceManager();
	resources->addFactory(new HeightfieldSource(rollingHeightfield()));
	Ref<HeightfieldShapeDesc> groundShape = new HeightfieldShapeDesc();
	Guid guid;
	guid.create();
	groundShape->setHeightfield(guid);
	groundShape->bind(resources);
	Ref<StaticBodyDesc> groundDesc = new StaticBodyDesc();
	groundDesc->setShape(groundShape);
	Ref<SphereShapeDesc> sphereShape = new SphereShapeDesc();
	sphereShape->setRadius(Radius);
	Ref<DynamicBodyDesc> sphereDesc = new DynamicBodyDesc();
	sphereDesc->setShape(sphereShape);

	for (auto _ : state)
	{
		state.PauseTiming();
		Ref<PhysicsManagerBullet> manager = new PhysicsManagerBullet();
		manager->create(1.0f / 60.0f);
		Ref<Body> ground = manager->createBody(groundDesc);
		ground->setEnable(true);
		for (int i = 0; i < Side * Side * Side; ++i)
		{
			Ref<Body> body = manager->createBody(sphereDesc);
			body->setTransform(Transform(spherePosition(i), Quaternion::identity()));
			body->setEnable(true);
		}
		state.ResumeTiming();

		for (int step = 0; step < Steps; ++step)
			manager->update();

		state.PauseTiming();
		manager->destroy();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * Steps);
}

// The manager's world with nothing of ours in the step: no near callback, no state refresh.
void BM_BulletSpheresOnHeightfield(benchmark::State& state)
{
	Ref<Heightfield> heightfield = rollingHeightfield();
	Ref<resource::ResourceManager> resources = new resource::ResourceManager();
	resources->addFactory(new HeightfieldSource(heightfield));
	Guid guid;
	guid.create();
	resource::ResourceRef<Heightfield> reference(guid);
	resources->bind(reference);

	for (auto _ : state)
	{
		state.PauseTiming();
		btDefaultCollisionConfiguration configuration;
		btCollisionDispatcher dispatcher(&configuration);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
		world.getSolverInfo().m_splitImpulse = 0;
		world.getSolverInfo().m_splitImpulsePenetrationThreshold = -0.02f;
		world.getSolverInfo().m_leastSquaresResidualThreshold = -1.0f;

		HeightfieldShapeBullet groundShape(reference);
		btDefaultMotionState groundMotion;
		btRigidBody::btRigidBodyConstructionInfo groundInfo(0.0f, &groundMotion, &groundShape);
		groundInfo.m_friction = 0.75f;
		btRigidBody ground(groundInfo);
		world.addRigidBody(&ground);

		btSphereShape sphereShape(Radius);
		btVector3 inertia;
		sphereShape.calculateLocalInertia(1.0f, inertia);
		std::vector<std::unique_ptr<btDefaultMotionState>> motions;
		std::vector<std::unique_ptr<btRigidBody>> bodies;
		for (int i = 0; i < Side * Side * Side; ++i)
		{
			motions.push_back(std::make_unique<btDefaultMotionState>());
			btRigidBody::btRigidBodyConstructionInfo info(1.0f, motions.back().get(), &sphereShape, inertia);
			info.m_friction = 0.75f;
			bodies.push_back(std::make_unique<btRigidBody>(info));
			btRigidBody* body = bodies.back().get();
			body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
			const Vector4 p = spherePosition(i);
			body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
			world.addRigidBody(body);
		}
		state.ResumeTiming();

		for (int step = 0; step < Steps; ++step)
			world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);

		state.PauseTiming();
		for (auto& body : bodies)
			world.removeRigidBody(body.get());
		world.removeRigidBody(&ground);
		bodies.clear();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * Steps);
}

}

BENCHMARK(BM_ManagerSpheresOnHeightfield)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletSpheresOnHeightfield)->Unit(benchmark::kMillisecond);
