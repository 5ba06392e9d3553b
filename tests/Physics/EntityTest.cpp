/*
 * Builds rigid and articulated entities from descriptions and checks their bodies, joints,
 * children and cleanup in a real physics manager. In the fixture, a description is stored in a
 * compact database, read back and given to an entity builder, whose factory creates the bodies in
 * the shared manager. Other tests hand the description straight to the builder. In the simulation
 * loops the manager is stepped first and the entity updated second, which carries the new body
 * transform to the child. Failure tests count bodies to show that a refused build leaves nothing
 * behind.
 */
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Physics/Desc/BallJointDesc.h"
#include "Physics/Desc/HeightfieldShapeDesc.h"
#include "Physics/Entity/ArticulatedEntity.h"
#include "Physics/Entity/ArticulatedEntityData.h"
#include "Physics/Entity/EntityFactory.h"
#include "Physics/Entity/EntityRenderer.h"
#include "Physics/Entity/RigidEntity.h"
#include "Physics/Entity/RigidEntityData.h"
#include "Physics/Joint.h"
#include "Physics/Resources/HeightfieldFactory.h"
#include "Physics/Resources/HeightfieldResource.h"
#include "Physics/Resources/MeshFactory.h"
#include "Resource/ResourceManager.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/IEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "PhysicsTestSupport.h"

using namespace korvane;
using namespace korvane::physics;

namespace
{

// Describes a child that has a transform but no body, so the body counts in these tests come from
// the rigid entities alone.
Ref<world::NullEntityData> marker(const wchar_t* name)
{
	Ref<world::NullEntityData> data = new world::NullEntityData();
	data->setName(name);
	return data;
}

// A null body description is allowed here and is used to provoke build failures. Without a child
// the entity has only its body: it has empty bounds and hands nothing on to be rendered.
Ref<RigidEntityData> rigidData(const wchar_t* name, BodyDesc* bodyDesc, const Transform& transform, bool withChild = true)
{
	Ref<RigidEntityData> data = new RigidEntityData();
	data->setName(name);
	data->setBodyDesc(bodyDesc);
	if (withChild)
		data->setEntityData(marker(name));
	data->setTransform(transform);
	return data;
}

// Indices refer to the children in the order they were added. With -1 as the second index, the
// joint has no second body and holds the first child to the world. With -1 as the first index, no
// joint is made, but its slot in the entity's joint list stays, empty.
ArticulatedEntityData::Constraint constraint(JointDesc* desc, int32_t index1, int32_t index2)
{
	ArticulatedEntityData::Constraint c;
	c.jointDesc = desc;
	c.entityIndex1 = index1;
	c.entityIndex2 = index2;
	return c;
}

//! Records the entities the context hands it.
class RecordingRenderer : public world::IEntityRenderer
{
public:
	// Accepts null entities only, so what it records are the marker children and never the physics
	// entities around them.
	TypeSet getEntityTypes() const override { return { &world::NullEntity::getClassTypeInfo() }; }

	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override { rendered.push_back(entity); }

	void flush(world::WorldContext*, world::WorldRenderView*) override {}

	// Plain pointers that keep nothing alive; compare them only while the entities are still held
	// elsewhere.
	std::vector<world::Entity*> rendered;
};

}

// Physics entities built from descriptions stored in a compact database.
class PhysicsEntityTest : public testing::Test
{
protected:
	// The order matters: the entity factory is given the resource manager and the physics manager,
	// so both must exist before the builder is set up.
	void SetUp() override
	{
		ASSERT_TRUE(m_assets.valid());
		m_assets.resourceManager->addFactory(new MeshFactory(m_assets.database));
		m_assets.resourceManager->addFactory(new HeightfieldFactory(m_assets.database));
		m_physics = test::createManager();
		m_builder = new world::EntityBuilder();
		m_builder->addFactory(new world::WorldEntityFactory(m_assets.database));
		m_builder->addFactory(new EntityFactory(m_assets.resourceManager, m_physics));
	}

	// Takes things down in reverse. The builder and its factories go first, then the manager is
	// destroyed while it is still referenced, and the database they read from is closed last.
	void TearDown() override
	{
		m_builder = nullptr;
		m_physics->destroy();
		m_physics = nullptr;
		m_assets.close();
	}

	//! Stores the description and builds the entity from the copy read back.
	template <typename T>
	Ref<T> buildStored(const std::wstring& path, ISerializable* data)
	{
		const Guid guid = m_assets.store(path, data);
		// Building from the copy read back means that a member lost in storage shows up as a wrong
		// entity.
		Ref<world::EntityData> read = m_assets.database->getObjectReadOnly<world::EntityData>(guid);
		// An ASSERT would not compile here, since it returns without a value from a function that
		// must return one.
		EXPECT_TRUE(read);
		m_builder->begin(nullptr);
		// The builder holds what it creates until end(), so this reference is what keeps the
		// entity alive for the caller.
		Ref<T> entity = checkedCast<T>(m_builder->create(read));
		m_builder->end();
		return entity;
	}

	int32_t bodyCount() const
	{
		// The manager reports both numbers together; the active count is not needed.
		int32_t count = 0, active = 0;
		m_physics->getBodyCount(count, active);
		return count;
	}

	// Declared first and therefore destroyed last, after the manager and the builder that use it.
	test::TestDatabase m_assets{ "physics.compact" };
	Ref<PhysicsManagerBullet> m_physics;
	Ref<world::EntityBuilder> m_builder;
};

TEST_F(PhysicsEntityTest, RigidEntityOnAStoredHeightfieldMovesItsChild)
{
	Ref<HeightfieldResource> resource = new HeightfieldResource();
	resource->setSize(8);
	resource->setWorldExtent(Vector4(32, 2, 32, 0));
	test::ByteWriter samples;
	// One sample for each point of the 8 by 8 grid, 64 in all. They travel as a separate data
	// stream beside the resource object.
	for (int i = 0; i < 64; ++i)
		samples << 0.5f;
	const Guid heightfieldGuid = m_assets.store(L"terrain/Heightfield", resource, &samples.bytes());

	Ref<HeightfieldShapeDesc> groundShape = new HeightfieldShapeDesc();
	// The shape stores only the GUID. During the build, the heightfield factory registered in
	// SetUp turns it into the actual terrain.
	groundShape->setHeightfield(heightfieldGuid);
	Ref<StaticBodyDesc> groundBody = new StaticBodyDesc();
	groundBody->setShape(groundShape);
	Ref<RigidEntity> ground = buildStored<RigidEntity>(L"entities/Ground", rigidData(L"Ground", groundBody, Transform(), false));
	ASSERT_TRUE(ground);
	EXPECT_FALSE(ground->getEntity());
	EXPECT_TRUE(ground->getBoundingBox().empty());
	// With no child to place, an update must cope with a null argument.
	ground->update(nullptr);

	Ref<RigidEntity> ball = buildStored<RigidEntity>(L"entities/Ball", rigidData(L"Ball", test::sphereDesc(0.5f), translation(1, 4, 2)));
	ASSERT_TRUE(ball);
	Ref<world::NullEntity> child = checkedCast<world::NullEntity>(ball->getEntity());
	ASSERT_TRUE(child);
	EXPECT_TRUE(ball->getBody()->isEnable());
	EXPECT_EQ(2, bodyCount());

	Ref<world::EntityUpdate> update = new world::EntityUpdate(1.0f / 60.0f);
	// 240 steps give the ball time to fall from y = 4 and come to rest. Updating the entity before
	// the manager would leave the child one step behind.
	for (int i = 0; i < 240; ++i)
	{
		m_physics->update();
		ball->update(update);
	}
	// Samples of 0.5 over a height range of 2: the surface lies at 0.5, the centre 0.5 above it.
	Transform placed;
	ASSERT_TRUE(child->getTransform(placed));
	EXPECT_NEAR(1.0f, placed.getTranslation().y, 0.001f);
	// The ground is level, so the ball must not drift from the x it was dropped at.
	EXPECT_NEAR(1.0f, placed.getTranslation().x, 0.001f);

	// A child moved by hand snaps back to the body at the next update.
	child->setTransform(translation(50, 50, 50));
	// Read before the next update: the entity takes its transform from the body, so the child's
	// position of 50 must not show.
	Transform bodyTransform;
	ASSERT_TRUE(ball->getTransform(bodyTransform));
	EXPECT_NEAR(1.0f, bodyTransform.getTranslation().y, 0.001f);
	ball->update(update);
	ASSERT_TRUE(child->getTransform(placed));
	EXPECT_NEAR(1.0f, placed.getTranslation().y, 0.001f);

	ball->destroy();
	EXPECT_FALSE(ball->getBody());
	// Destroying the entity removes its body at once, although the test still holds a reference to
	// the entity. Only the ground is left.
	EXPECT_EQ(1, bodyCount());
}

// Two links hang below a fixed point: the upper is joined to the world, the lower to the upper.
// The test follows the description's frame from storage through simulation, a later move and
// destruction.
TEST_F(PhysicsEntityTest, ArticulatedEntityJoinsItsChildren)
{
	Ref<ArticulatedEntityData> data = new ArticulatedEntityData();
	data->setName(L"Pendulum");
	data->getEntityData().push_back(rigidData(L"Upper", test::sphereDesc(0.25f), translation(0, -1, 0)));
	data->getEntityData().push_back(rigidData(L"Lower", test::sphereDesc(0.25f), translation(0, -2, 0)));
	// Anchors are in the description's frame, which sits at y = 10.
	Ref<BallJointDesc> top = new BallJointDesc();
	top->setAnchor(Vector4(0, 0, 0, 1));
	Ref<BallJointDesc> middle = new BallJointDesc();
	// Halfway between the links at -1 and -2, so each hangs half a unit from the joint they share.
	middle->setAnchor(Vector4(0, -1.5f, 0, 1));
	data->getConstraints().push_back(constraint(top, 0, -1));
	data->getConstraints().push_back(constraint(middle, 0, 1));
	// This constraint has no first entity and should yield an empty slot, not a failed build.
	data->getConstraints().push_back(constraint(middle, -1, 1));
	// Moving the description moves its children with it: they hang at 9 and 8 below the frame at 10.
	data->setTransform(translation(0, 10, 0));
	// The offsets -1 and -2 are added to the frame's height: 10 - 1 = 9 and 10 - 2 = 8.
	EXPECT_EQ(translation(0, 9, 0), data->getEntityData()[0]->getTransform());
	EXPECT_EQ(translation(0, 8, 0), data->getEntityData()[1]->getTransform());

	Ref<ArticulatedEntity> entity = buildStored<ArticulatedEntity>(L"entities/Pendulum", data);
	ASSERT_TRUE(entity);
	ASSERT_EQ(2u, entity->getEntities().size());
	// Three slots for two real joints, so a joint's position still matches that of its constraint.
	ASSERT_EQ(3u, entity->getJoints().size());
	EXPECT_TRUE(entity->getJoints()[0]);
	EXPECT_FALSE(entity->getJoints()[0]->getBody2());
	EXPECT_TRUE(entity->getJoints()[1]->isEnable());
	EXPECT_FALSE(entity->getJoints()[2]);

	// Kicked sideways, the pendulum swings about its top anchor; the lower link keeps 1 from the upper.
	checkedCast<DynamicBody>(entity->getEntities()[1]->getBody())->setLinearVelocity(Vector4(3, 0, 0, 0));
	Ref<world::EntityUpdate> update = new world::EntityUpdate(1.0f / 60.0f);
	for (int i = 0; i < 60; ++i)
	{
		m_physics->update();
		entity->update(update);
	}
	Transform upper, lower;
	ASSERT_TRUE(entity->getEntities()[0]->getEntity()->getTransform(upper));
	ASSERT_TRUE(entity->getEntities()[1]->getEntity()->getTransform(lower));
	// The library's ball joint gives a little under a kick.
	EXPECT_NEAR(1.0f, length3(upper.getTranslation() - Vector4(0, 10, 0, 0)), 0.03f);
	EXPECT_NEAR(1.0f, length3(lower.getTranslation() - upper.getTranslation()), 0.03f);
	// Both distances are also 1 at rest, so without this check a pendulum that never moved would
	// pass.
	EXPECT_GT(std::fabs(lower.getTranslation().x), 0.05f);

	// Moving the entity from its frame at y = 10 carries its children by the same amount.
	Transform before;
	// The pendulum is stopped in mid-swing at no round position, so the move is checked as a
	// difference: the frame goes from x = 0 to x = 5, and the child must gain exactly that.
	ASSERT_TRUE(entity->getEntities()[1]->getTransform(before));
	entity->setTransform(translation(5, 10, 0));
	Transform after;
	ASSERT_TRUE(entity->getEntities()[1]->getTransform(after));
	expectNear(before.getTranslation() + Vector4(5, 0, 0, 0), after.getTranslation(), 1e-4f);
	Transform own;
	ASSERT_TRUE(entity->getTransform(own));
	EXPECT_EQ(translation(5, 10, 0), own);

	// Bounds: the children's marker points, in the entity's own frame.
	const Aabb box = entity->getBoundingBox();
	EXPECT_FALSE(box.empty());
	// The lower link sets the bottom of the box. Subtracting the frame's height of 10 brings its
	// world position into the entity's frame; hanging at 8 it would give -2.
	EXPECT_NEAR(after.getTranslation().y - 10.0f, box.mn.y, 1e-4f);

	entity->destroy();
	EXPECT_TRUE(entity->getJoints().empty());
	EXPECT_EQ(0, bodyCount());
	// An entity without children has no points to enclose and must report an empty box.
	EXPECT_TRUE(Ref<ArticulatedEntity>(new ArticulatedEntity(Transform(), {}, {}))->getBoundingBox().empty());
}

TEST_F(PhysicsEntityTest, ConstraintPastTheChildrenFailsTheEntity)
{
	// The valid indices are 0 and 1, so 2 is the first one out of range and 7 lies well beyond it.
	for (int32_t index : { 2, 7 })
	{
		Ref<ArticulatedEntityData> data = new ArticulatedEntityData();
		data->getEntityData().push_back(rigidData(L"A", test::sphereDesc(0.25f), translation(0, 1, 0)));
		data->getEntityData().push_back(rigidData(L"B", test::sphereDesc(0.25f), translation(0, 2, 0)));
		// A valid constraint comes first, so the message has to name number 1, counted from zero.
		// It also shows that one good constraint does not save the entity.
		data->getConstraints().push_back(constraint(new BallJointDesc(), 0, 1));
		data->getConstraints().push_back(constraint(new BallJointDesc(), 0, index));
		// Must exist before the build, or the error would be logged without being captured.
		test::LogCapture errors;
		m_builder->begin(nullptr);
		EXPECT_FALSE(m_builder->create(data));
		// Refused before any child was built: no body even while the build holds its entities.
		EXPECT_EQ(0, bodyCount());
		m_builder->end();
		ASSERT_FALSE(errors.lines().empty());
		EXPECT_EQ(L"Creating articulated entity failed; constraint 1 names an entity past the 2 children", errors.lines()[0]);
		// Nothing of the failed entity stays in the world once the build has let go of it.
		EXPECT_EQ(0, bodyCount());
		std::vector<CollisionPair> pairs;
		RefArray<Body> bodies;
		// The radius of 100 easily covers both spheres, so a body still present in the world would
		// be found even if the count missed it.
		EXPECT_EQ(0u, m_physics->querySpatial(Vector4(0, 0, 0, 1), 100.0f, QtAll, bodies));
	}
}

TEST_F(PhysicsEntityTest, FailuresMakeNoEntityAndLeaveNoBody)
{
	// No body description.
	m_builder->begin(nullptr);
	EXPECT_FALSE(m_builder->create(rigidData(L"Nothing", nullptr, Transform())));

	// A heightfield that names no asset does not bind.
	Ref<HeightfieldShapeDesc> missing = new HeightfieldShapeDesc();
	Guid unknown;
	// A freshly made GUID matches nothing stored in the database.
	ASSERT_TRUE(unknown.create());
	missing->setHeightfield(unknown);
	Ref<StaticBodyDesc> unbound = new StaticBodyDesc();
	unbound->setShape(missing);
	EXPECT_FALSE(m_builder->create(rigidData(L"Unbound", unbound, Transform())));

	// A child description that cannot be built: the body made for it is destroyed again.
	Ref<RigidEntityData> broken = rigidData(L"Broken", test::sphereDesc(1.0f), Transform(), false);
	// The inner entity fails for lack of a body description, as in the first case, but only after
	// the outer description has supplied a valid body.
	Ref<RigidEntityData> inner = rigidData(L"Inner", nullptr, Transform(), false);
	broken->setEntityData(inner);
	test::LogCapture errors;
	EXPECT_FALSE(m_builder->create(broken));
	m_builder->end();
	// Counted after end(), once the builder has let go of everything it held for the three failed
	// builds.
	EXPECT_EQ(0, bodyCount());
	RefArray<Body> bodies;
	EXPECT_EQ(0u, m_physics->querySpatial(Vector4(0, 0, 0, 1), 100.0f, QtAll, bodies));
}

// The renderer draws nothing itself. It passes an entity's children back to the context, which
// picks the renderer for their type, until a marker reaches the recorder.
TEST_F(PhysicsEntityTest, RendererHandsChildrenOnThroughTheContext)
{
	Ref<ArticulatedEntityData> data = new ArticulatedEntityData();
	data->getEntityData().push_back(rigidData(L"A", test::sphereDesc(0.25f), translation(0, 1, 0)));
	data->getEntityData().push_back(rigidData(L"B", test::sphereDesc(0.25f), translation(0, 2, 0)));
	m_builder->begin(nullptr);
	Ref<ArticulatedEntity> articulated = checkedCast<ArticulatedEntity>(m_builder->create(data));
	Ref<RigidEntity> bare = checkedCast<RigidEntity>(m_builder->create(rigidData(L"Bare", test::sphereDesc(0.25f), Transform(), false)));
	m_builder->end();
	ASSERT_TRUE(articulated && bare);

	Ref<RecordingRenderer> recorder = new RecordingRenderer();
	Ref<EntityRenderer> renderer = new EntityRenderer();
	EXPECT_EQ(2u, renderer->getEntityTypes().size());
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	// The context needs both: one to unwrap the physics entities and one to receive the markers
	// inside them.
	renderers->add(renderer);
	renderers->add(recorder);
	Ref<world::WorldContext> context = new world::WorldContext(nullptr, renderers);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();

	// The articulated entity leads to its two rigid children, and each of those to its marker,
	// which makes two records in child order.
	context->render(view, articulated);
	ASSERT_EQ(2u, recorder->rendered.size());
	EXPECT_EQ(articulated->getEntities()[0]->getEntity().ptr(), recorder->rendered[0]);
	EXPECT_EQ(articulated->getEntities()[1]->getEntity().ptr(), recorder->rendered[1]);
	context->render(view, bare);
	// This entity has no child, so nothing is passed on and the count stays at 2.
	EXPECT_EQ(2u, recorder->rendered.size());
	context->render(view, articulated->getEntities()[0]);
	// A rigid entity rendered on its own adds just its own marker, making 3.
	EXPECT_EQ(3u, recorder->rendered.size());
	// Done before TearDown destroys the manager that holds their bodies.
	articulated->destroy();
	bare->destroy();
}
