/*
 * Measures stepping, creating and destroying sphere bodies through PhysicsManagerBullet and
 * through plain Bullet worlds built beside it. Both sides take their positions, joint pairs and
 * ground heights from the same deterministic helpers, so they start from equal scenes. The
 * stepping cases build a fresh world in each iteration with the clock paused, so that only the run
 * of updates is of interest and no iteration starts from spheres that have already settled. The
 * creation and removal cases use a larger, flat grid and move the pause so that the one phase
 * under test is timed.
 */
#include <cmath>
#include <memory>
#include <utility>
#include <vector>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>
#include "Physics/Body.h"
#include "Physics/Bullet/HeightfieldShapeBullet.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/DynamicBodyDesc.h"
#include "Physics/Desc/HeightfieldShapeDesc.h"
#include "Physics/Desc/SphereShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Physics/Joint.h"
#include "Physics/Resources/Heightfield.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"

// Each case runs twice, once through the physics manager and once with the same shapes and
// settings in Bullet directly; the ratio of the two times is what the manager's wrapping costs.
// - Spheres: 1,000 spheres falling onto a rolling heightfield for two seconds of steps.
// - JointedSpheres: the same spheres as a lattice held by 2,000 ball joints between neighbours.
// - CreateBodies: 100,000 spheres made, placed and put into the world; DestroyBodies: the
//   manager's destroy of them all; DestroyBodiesOneByOne: each body's own destroy.

using namespace korvane;
using namespace korvane::physics;

namespace
{

constexpr int Side = 10;
constexpr int SphereCount = Side * Side * Side;
constexpr int Steps = 120;
constexpr float Radius = 0.4f;
constexpr float Spacing = 1.2f;
constexpr int JointCount = 2000;
constexpr int CreatedCount = 100000;

// Splits the index into base-10 digits, x fastest and z slowest. Sphere 123 has x = 3, y = 2, z =
// 1 and so lies at (-2.4, 4.4, -4.8). The spacing of 1.2 against a diameter of 0.8 leaves a gap of
// 0.4 between neighbours, so no two spheres touch at the start.
Vector4 spherePosition(int i)
{
	const int x = i % Side, y = (i / Side) % Side, z = i / (Side * Side);
	return Vector4(float(x) * Spacing - 6.0f, 2.0f + float(y) * Spacing, float(z) * Spacing - 6.0f, 0.0f);
}

//! Neighbours along x, then y, then z, up to JointCount pairs of sphere indices.
std::vector<std::pair<int, int>> neighbourPairs()
{
	std::vector<std::pair<int, int>> pairs;
	// Index distance to the next sphere along x, y and z, matching the digit order in
	// spherePosition.
	const int strides[3] = { 1, Side, Side * Side };
	for (int axis = 0; axis < 3; ++axis)
	{
		for (int i = 0; i < SphereCount && int(pairs.size()) < JointCount; ++i)
		{
			// The last sphere of a row has no neighbour on that axis: sphere 9 has x = 9 and gets
			// no x pair. Each axis could give 9 * 100 = 900 pairs, so the cap of 2000 takes 900
			// along x, 900 along y and the first 200 along z.
			const int coordinate = (i / strides[axis]) % Side;
			if (coordinate + 1 < Side)
				pairs.emplace_back(i, i + strides[axis]);
		}
	}
	return pairs;
}

// The joint anchor halfway between the two spheres. Pair (0, 1) lies at (-6, 2, -6) and (-4.8, 2,
// -6), which gives (-5.4, 2, -6).
Vector4 midpoint(const std::pair<int, int>& pair)
{
	return ((spherePosition(pair.first) + spherePosition(pair.second)) * SimdScalar(0.5f)).asPoint();
}

// Heights are stored row by row, with j as the row. The product of sine and cosine keeps each
// stored value between -0.5 and 0.5, and with no random input each call yields the same ground.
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

// Resource factory that hands out one ready-made heightfield for whatever id is asked. This lets
// the benchmarks go through the normal resource binding without a database; a freshly created Guid
// is enough as the key.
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

Ref<DynamicBodyDesc> sphereDesc()
{
	Ref<SphereShapeDesc> sphereShape = new SphereShapeDesc();
	sphereShape->setRadius(Radius);
	Ref<DynamicBodyDesc> desc = new DynamicBodyDesc();
	desc->setShape(sphereShape);
	return desc;
}

// Shared body of the two manager stepping cases. The descriptions and the bound ground shape are
// made once and serve all iterations, while the manager and its bodies are made anew in each.
// Without joints the pair list is empty and the joint loop does nothing.
void stepManager(benchmark::State& state, bool jointed)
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
	Ref<DynamicBodyDesc> desc = sphereDesc();
	const std::vector<std::pair<int, int>> pairs = jointed ? neighbourPairs() : std::vector<std::pair<int, int>>();

	for (auto _ : state)
	{
		state.PauseTiming();
		Ref<PhysicsManagerBullet> manager = new PhysicsManagerBullet();
		manager->create(1.0f / 60.0f);
		Ref<Body> ground = manager->createBody(groundDesc);
		ground->setEnable(true);
		RefArray<Body> spheres;
		for (int i = 0; i < SphereCount; ++i)
		{
			Ref<Body> body = manager->createBody(desc);
			body->setTransform(Transform(spherePosition(i), Quaternion::identity()));
			body->setEnable(true);
			spheres.push_back(body);
		}
		Ref<BallJointDesc> jointDesc = new BallJointDesc();
		// Runs after all spheres exist, because the pairs index into that array. One description
		// serves all joints, with its anchor set anew before each createJoint.
		for (const auto& pair : pairs)
		{
			jointDesc->setAnchor(midpoint(pair));
			Ref<Joint> joint = manager->createJoint(jointDesc, Transform(), spheres[pair.first], spheres[pair.second]);
			joint->setEnable(true);
		}
		state.ResumeTiming();

		for (int step = 0; step < Steps; ++step)
			manager->update();

		state.PauseTiming();
		manager->destroy();
		state.ResumeTiming();
	}
	// Items are simulation steps, so the reported rate is steps per second, as in stepBullet.
	state.SetItemsProcessed(state.iterations() * Steps);
}

// The manager's world with nothing of ours in the step: no near callback, no state refresh; joined
// bodies are kept apart by the library's own filter.
void stepBullet(benchmark::State& state, bool jointed)
{
	Ref<Heightfield> heightfield = rollingHeightfield();
	Ref<resource::ResourceManager> resources = new resource::ResourceManager();
	resources->addFactory(new HeightfieldSource(heightfield));
	Guid guid;
	guid.create();
	// The reference is bound once, outside the timed loop, and each iteration builds its ground
	// shape from it.
	resource::ResourceRef<Heightfield> reference(guid);
	resources->bind(reference);
	const std::vector<std::pair<int, int>> pairs = jointed ? neighbourPairs() : std::vector<std::pair<int, int>>();

	for (auto _ : state)
	{
		state.PauseTiming();
		btDefaultCollisionConfiguration configuration;
		btCollisionDispatcher dispatcher(&configuration);
		btDbvtBroadphase broadphase;
		btSequentialImpulseConstraintSolver solver;
		btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
		// With split impulse off, penetration is corrected through the ordinary velocity solve.
		// The residual threshold of -1 can't be reached by a squared residual, so the solver
		// doesn't stop early and runs its full number of iterations.
		world.getSolverInfo().m_splitImpulse = 0;
		world.getSolverInfo().m_splitImpulsePenetrationThreshold = -0.02f;
		world.getSolverInfo().m_leastSquaresResidualThreshold = -1.0f;

		HeightfieldShapeBullet groundShape(reference);
		btDefaultMotionState groundMotion;
		// Zero mass makes the body static in Bullet, and the default motion state leaves it at the
		// origin.
		btRigidBody::btRigidBodyConstructionInfo groundInfo(0.0f, &groundMotion, &groundShape);
		groundInfo.m_friction = 0.75f;
		btRigidBody ground(groundInfo);
		world.addRigidBody(&ground);

		btSphereShape sphereShape(Radius);
		btVector3 inertia;
		// Bullet gives a solid sphere 0.4 * mass * radius², here 0.4 * 1 * 0.16 = 0.064 on each
		// axis. One shape and one inertia serve all spheres in this world.
		sphereShape.calculateLocalInertia(1.0f, inertia);
		std::vector<std::unique_ptr<btDefaultMotionState>> motions;
		std::vector<std::unique_ptr<btRigidBody>> bodies;
		for (int i = 0; i < SphereCount; ++i)
		{
			motions.push_back(std::make_unique<btDefaultMotionState>());
			btRigidBody::btRigidBodyConstructionInfo info(1.0f, motions.back().get(), &sphereShape, inertia);
			info.m_friction = 0.75f;
			bodies.push_back(std::make_unique<btRigidBody>(info));
			btRigidBody* body = bodies.back().get();
			// Bullet turns this flag on by default. A sphere has equal inertia on all axes, so its
			// gyroscopic torque is zero and clearing the flag only saves the work of computing it.
			body->setFlags(body->getFlags() & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
			const Vector4 p = spherePosition(i);
			// The body was built from an identity motion state, so it has to be moved before
			// addRigidBody, which enters it into the broadphase at its current place.
			body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
			world.addRigidBody(body);
		}
		std::vector<std::unique_ptr<btPoint2PointConstraint>> constraints;
		for (const auto& pair : pairs)
		{
			btRigidBody& a = *bodies[pair.first];
			btRigidBody& b = *bodies[pair.second];
			const Vector4 m = midpoint(pair);
			const btVector3 anchor(m.x, m.y, m.z);
			// Bullet wants the pivot in each body's own space, so both bodies must already be in
			// place. For pair (0, 1) the world anchor becomes (0.6, 0, 0) in the first and (-0.6,
			// 0, 0) in the second.
			constraints.push_back(std::make_unique<btPoint2PointConstraint>(a, b, a.getWorldTransform().invXform(anchor), b.getWorldTransform().invXform(anchor)));
			world.addConstraint(constraints.back().get(), true);
		}
		state.ResumeTiming();

		// Zero as the maximum number of substeps makes Bullet advance by exactly the given time in
		// one step, with no accumulation or interpolation between fixed steps.
		for (int step = 0; step < Steps; ++step)
			world.stepSimulation(1.0f / 60.0f, 0, 1.0f / 60.0f);

		state.PauseTiming();
		// Constraints go first because they refer to the bodies, and removing them also drops the
		// references that the bodies hold to them. The bodies must then leave the world before
		// they are deleted, since the world keeps plain pointers to them.
		for (auto& constraint : constraints)
			world.removeConstraint(constraint.get());
		for (auto& body : bodies)
			world.removeRigidBody(body.get());
		world.removeRigidBody(&ground);
		constraints.clear();
		bodies.clear();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * Steps);
}

void BM_ManagerSpheresOnHeightfield(benchmark::State& state)
{
	stepManager(state, false);
}

void BM_BulletSpheresOnHeightfield(benchmark::State& state)
{
	stepBullet(state, false);
}

void BM_ManagerJointedSpheresOnHeightfield(benchmark::State& state)
{
	stepManager(state, true);
}

void BM_BulletJointedSpheresOnHeightfield(benchmark::State& state)
{
	stepBullet(state, true);
}

// Sphere 316 starts the second row at (0, 0, 1). The 100,000 spheres fill 316 rows of 316 and put
// the last 144 in one more.
Vector4 createdPosition(int i)
{
	// A flat grid a little wider than the spheres, so that the broadphase holds no pairs.
	return Vector4(float(i % 316) * 1.0f, 0.0f, float(i / 316) * 1.0f, 0.0f);
}

// Makes, places and enables each body in index order. With outBodies null no reference is kept
// here; otherwise the array receives the bodies in creation order, which the one-by-one case
// relies on.
void createSpheres(PhysicsManager* manager, const DynamicBodyDesc* desc, RefArray<Body>* outBodies = nullptr)
{
	for (int i = 0; i < CreatedCount; ++i)
	{
		Ref<Body> body = manager->createBody(desc);
		body->setTransform(Transform(createdPosition(i), Quaternion::identity()));
		body->setEnable(true);
		if (outBodies)
			outBodies->push_back(body);
	}
}

void BM_ManagerCreateBodies(benchmark::State& state)
{
	Ref<DynamicBodyDesc> desc = sphereDesc();
	for (auto _ : state)
	{
		state.PauseTiming();
		Ref<PhysicsManagerBullet> manager = new PhysicsManagerBullet();
		manager->create(1.0f / 60.0f);
		state.ResumeTiming();

		createSpheres(manager, desc);

		state.PauseTiming();
		manager->destroy();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * CreatedCount);
}

void BM_ManagerDestroyBodies(benchmark::State& state)
{
	Ref<DynamicBodyDesc> desc = sphereDesc();
	for (auto _ : state)
	{
		state.PauseTiming();
		Ref<PhysicsManagerBullet> manager = new PhysicsManagerBullet();
		manager->create(1.0f / 60.0f);
		createSpheres(manager, desc);
		state.ResumeTiming();

		// The clock runs for this call alone, with creation of the manager and its bodies left
		// out.
		manager->destroy();
	}
	state.SetItemsProcessed(state.iterations() * CreatedCount);
}

// Each body's own destroy, in creation order, as entities that go away one at a time call it.
void BM_ManagerDestroyBodiesOneByOne(benchmark::State& state)
{
	Ref<DynamicBodyDesc> desc = sphereDesc();
	for (auto _ : state)
	{
		state.PauseTiming();
		Ref<PhysicsManagerBullet> manager = new PhysicsManagerBullet();
		manager->create(1.0f / 60.0f);
		// Holds a reference to each body, so that the pointers in the timed loop stay valid. The
		// array is cleared only after the clock is paused, which keeps the release of these
		// references out of the result.
		RefArray<Body> bodies;
		createSpheres(manager, desc, &bodies);
		state.ResumeTiming();

		for (Body* body : bodies)
			body->destroy();

		state.PauseTiming();
		bodies.clear();
		manager->destroy();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * CreatedCount);
}

// A Bullet world of the created spheres, each with its own shape as the manager makes one per
// description.
struct BulletSpheres
{
	// Declaration order matters: each later object takes raw pointers to earlier ones, and
	// destruction runs in reverse, so the world goes before the solver, broadphase, dispatcher and
	// configuration it uses.
	std::unique_ptr<btDefaultCollisionConfiguration> configuration = std::make_unique<btDefaultCollisionConfiguration>();
	std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
	std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
	std::unique_ptr<btSequentialImpulseConstraintSolver> solver = std::make_unique<btSequentialImpulseConstraintSolver>();
	std::unique_ptr<btDiscreteDynamicsWorld> world =
		std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
	std::vector<std::unique_ptr<btCollisionShape>> shapes;
	std::vector<std::unique_ptr<btMotionState>> motions;
	std::vector<std::unique_ptr<btRigidBody>> bodies;

	BulletSpheres()
	{
		// Space is set aside here, outside the timed part of BM_BulletCreateBodies, so that
		// create() doesn't spend time growing the vectors.
		shapes.reserve(CreatedCount);
		motions.reserve(CreatedCount);
		bodies.reserve(CreatedCount);
	}

	// The body vector is destroyed before the world, so bodies still present must be taken out
	// here. Null entries are those that BM_BulletRemoveBodiesOneByOne has already removed and
	// deleted.
	~BulletSpheres()
	{
		for (auto& body : bodies)
		{
			if (body)
				world->removeRigidBody(body.get());
		}
	}

	void create()
	{
		for (int i = 0; i < CreatedCount; ++i)
		{
			shapes.push_back(std::make_unique<btSphereShape>(Radius));
			btVector3 inertia;
			shapes.back()->calculateLocalInertia(1.0f, inertia);
			motions.push_back(std::make_unique<btDefaultMotionState>());
			btRigidBody::btRigidBodyConstructionInfo info(1.0f, motions.back().get(), shapes.back().get(), inertia);
			bodies.push_back(std::make_unique<btRigidBody>(info));
			const Vector4 p = createdPosition(i);
			bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
			world->addRigidBody(bodies.back().get());
		}
	}
};

// The same in Bullet: each body taken out of the world and deleted with its shape.
void BM_BulletRemoveBodiesOneByOne(benchmark::State& state)
{
	for (auto _ : state)
	{
		state.PauseTiming();
		auto spheres = std::make_unique<BulletSpheres>();
		spheres->create();
		state.ResumeTiming();

		for (int i = 0; i < CreatedCount; ++i)
		{
			// The body leaves the world first, then is deleted ahead of the motion state and shape
			// it points to. The vectors keep their length, with null entries left for the
			// destructor to skip.
			spheres->world->removeRigidBody(spheres->bodies[i].get());
			spheres->bodies[i].reset();
			spheres->motions[i].reset();
			spheres->shapes[i].reset();
		}

		state.PauseTiming();
		spheres.reset();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * CreatedCount);
}

void BM_BulletCreateBodies(benchmark::State& state)
{
	for (auto _ : state)
	{
		state.PauseTiming();
		auto spheres = std::make_unique<BulletSpheres>();
		state.ResumeTiming();

		spheres->create();

		state.PauseTiming();
		spheres.reset();
		state.ResumeTiming();
	}
	state.SetItemsProcessed(state.iterations() * CreatedCount);
}
}

BENCHMARK(BM_ManagerSpheresOnHeightfield)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletSpheresOnHeightfield)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerJointedSpheresOnHeightfield)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulletJointedSpheresOnHeightfield)->Unit(benchmark::kMillisecond);
// One iteration is fixed for the creation and removal cases: the library would otherwise repeat
// them to gather enough measured time, and each repeat brings the untimed building or clearing of
// 100,000 bodies with it.
BENCHMARK(BM_ManagerCreateBodies)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletCreateBodies)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManagerDestroyBodies)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ManagerDestroyBodiesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BulletRemoveBodiesOneByOne)->Unit(benchmark::kMillisecond)->Iterations(1);
