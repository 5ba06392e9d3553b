/*
 * Checks how groups update, remove, search, destroy and move their children, and how bounding
 * boxes follow from transforms. Probe entities write their ids into a log shared by the test, so
 * the order of updates can be compared as a list, and their optional action changes the group in
 * the middle of a pass. Plain groups search nested groups as well, while spatial groups look only
 * at direct children but carry them along when moved. The probes hold a bare pointer to the log,
 * so each test declares the log before the entities.
 */
#include <functional>
#include <gtest/gtest.h>
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{
namespace
{

using test::expectNear;
using test::translation;

// Records its updates into a shared log and runs an optional action inside them.
class ProbeEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	ProbeEntity(int32_t id, std::vector<int32_t>* log) : id(id), log(log) {}

	// Logs the id before running the action, so the log shows the order in which the children were
	// reached, whatever the action does to the group.
	void update(const EntityUpdate* update) override
	{
		lastDelta = update->getDeltaTime();
		log->push_back(id);
		// Calling an empty std::function throws, and probes without an action are common here.
		if (action)
			action();
	}

	// Only leaves a mark, so a test can still look at the probe after its group was destroyed.
	void destroy() override { destroyed = true; }

	int32_t id;
	// Not owned; the vector must outlive the updates.
	std::vector<int32_t>* log;
	std::function<void()> action;
	float lastDelta = 0.0f;
	bool destroyed = false;
};

// Lets a search for ProbeEntity show that it matches derived types too.
class DerivedProbeEntity : public ProbeEntity
{
	KORVANE_RTTI_CLASS;

public:
	using ProbeEntity::ProbeEntity;
};

// A spatial entity without a transform of its own.
class UnplacedEntity : public SpatialEntity
{
	KORVANE_RTTI_CLASS;

public:
	void update(const EntityUpdate*) override {}

	// A box from -1 to 1 on each axis, so that it has a size, unlike the point box of a null
	// entity.
	Aabb getBoundingBox() const override { return Aabb(Vector4(-1, -1, -1, 0), Vector4(1, 1, 1, 0)); }
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.ProbeEntity", ProbeEntity, Entity)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.DerivedProbeEntity", DerivedProbeEntity, ProbeEntity)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.UnplacedEntity", UnplacedEntity, SpatialEntity)

TEST(GroupEntityTest, UpdatesChildrenInOrderWithTheSameRecord)
{
	std::vector<int32_t> log;
	Ref<GroupEntity> group = new GroupEntity();
	Ref<ProbeEntity> a = new ProbeEntity(1, &log), b = new ProbeEntity(2, &log);
	group->addEntity(a);
	group->addEntity(b);
	// One record serves the whole pass; the second child must see the same 0.25 as the first.
	EntityUpdate update(0.25f);
	group->update(&update);
	EXPECT_EQ((std::vector<int32_t>{ 1, 2 }), log);
	EXPECT_EQ(0.25f, b->lastDelta);
}

TEST(GroupEntityTest, RemovalDuringUpdateWaitsForTheEndOfThePass)
{
	std::vector<int32_t> log;
	Ref<GroupEntity> group = new GroupEntity();
	Ref<ProbeEntity> a = new ProbeEntity(1, &log), b = new ProbeEntity(2, &log), c = new ProbeEntity(3, &log);
	group->addEntity(a);
	group->addEntity(b);
	group->addEntity(c);
	// The first child asks twice for the second's removal and checks that nothing moved yet.
	uint32_t sizeSeen = 0;
	// Runs inside the group's update, before the second child has had its turn.
	a->action = [&] {
		group->removeEntity(b);
		// The repeated request must count once, or a second child could be lost at the end of the
		// pass.
		group->removeEntity(b);
		sizeSeen = group->getEntities().size();
	};
	EntityUpdate update(0.0f);
	group->update(&update);
	EXPECT_EQ(3u, sizeSeen);
	// The second child is still updated in this pass, although its removal was asked for before
	// its turn.
	EXPECT_EQ((std::vector<int32_t>{ 1, 2, 3 }), log);
	ASSERT_EQ(2u, group->getEntities().size());
	EXPECT_EQ(a.ptr(), group->getEntities()[0]);
	// After the pass the third child closes the gap and moves from index 2 to 1.
	EXPECT_EQ(c.ptr(), group->getEntities()[1]);
}

TEST(GroupEntityTest, ChildAddedDuringUpdateIsUpdatedInTheSamePass)
{
	std::vector<int32_t> log;
	Ref<GroupEntity> group = new GroupEntity();
	Ref<ProbeEntity> a = new ProbeEntity(1, &log), late = new ProbeEntity(9, &log);
	group->addEntity(a);
	a->action = [&] {
		// Adds the late child only while the first is alone, so it goes in once.
		if (group->getEntities().size() == 1)
			group->addEntity(late);
	};
	EntityUpdate update(0.0f);
	group->update(&update);
	// The group must notice the longer list while it runs; a child count taken before the loop
	// would miss 9.
	EXPECT_EQ((std::vector<int32_t>{ 1, 9 }), log);
}

TEST(GroupEntityTest, RemovingANonChildChangesNothing)
{
	std::vector<int32_t> log;
	Ref<GroupEntity> group = new GroupEntity();
	Ref<ProbeEntity> a = new ProbeEntity(1, &log), stranger = new ProbeEntity(2, &log);
	group->addEntity(a);
	group->removeEntity(stranger);
	ASSERT_EQ(1u, group->getEntities().size());
	// Outside an update the removal takes effect at once, with no pass to wait for.
	group->removeEntity(a);
	EXPECT_EQ(0u, group->getEntities().size());
}

TEST(GroupEntityTest, GetEntitiesOfListsDirectMatchesBeforeNestedOnes)
{
	std::vector<int32_t> log;
	Ref<GroupEntity> outer = new GroupEntity(), inner = new GroupEntity();
	Ref<ProbeEntity> innerProbe = new ProbeEntity(1, &log);
	Ref<DerivedProbeEntity> outerDerived = new DerivedProbeEntity(2, &log);
	Ref<ProbeEntity> outerProbe = new ProbeEntity(3, &log);
	inner->addEntity(innerProbe);
	// The inner group goes in first on purpose, so that its probe coming last is due to the search
	// and not to the order of adding.
	outer->addEntity(inner);
	outer->addEntity(outerDerived);
	outer->addEntity(outerProbe);

	RefArray<Entity> found;
	found.push_back(nullptr);  // earlier contents count in the answer
	// One null from before, two direct matches and one nested match make 4.
	EXPECT_EQ(4, outer->getEntitiesOf(ProbeEntity::getClassTypeInfo(), found));
	ASSERT_EQ(4u, found.size());
	EXPECT_EQ(outerDerived.ptr(), found[1]);
	EXPECT_EQ(outerProbe.ptr(), found[2]);
	EXPECT_EQ(innerProbe.ptr(), found[3]);

	// Returns the first direct match, although the inner group stands before it and holds a probe
	// as well.
	EXPECT_EQ(outerDerived.ptr(), outer->getFirstEntityOf(ProbeEntity::getClassTypeInfo()).ptr());
	EXPECT_EQ(nullptr, outer->getFirstEntityOf(NullEntity::getClassTypeInfo()).ptr());
}

TEST(GroupEntityTest, DestroyDestroysChildrenAndLetsThemGo)
{
	std::vector<int32_t> log;
	Ref<GroupEntity> group = new GroupEntity();
	Ref<ProbeEntity> a = new ProbeEntity(1, &log);
	group->addEntity(a);
	// One reference is the local one and the other is the group's.
	EXPECT_EQ(2, a->getReferenceCount());
	group->destroy();
	EXPECT_TRUE(a->destroyed);
	EXPECT_EQ(0u, group->getEntities().size());
	// The group has given up its reference after destroying the child, so only the local one
	// remains.
	EXPECT_EQ(1, a->getReferenceCount());
}

TEST(SpatialGroupEntityTest, GetEntitiesOfNeverDescends)
{
	std::vector<int32_t> log;
	Ref<SpatialGroupEntity> outer = new SpatialGroupEntity(Transform::identity());
	Ref<SpatialGroupEntity> inner = new SpatialGroupEntity(Transform::identity());
	Ref<NullEntity> deep = new NullEntity(Transform::identity()), direct = new NullEntity(Transform::identity());
	inner->addEntity(deep);
	outer->addEntity(inner);
	outer->addEntity(direct);
	RefArray<Entity> found;
	// Only the direct null entity counts. The inner group is a child of the outer one but is not
	// opened, so the deep entity stays out.
	EXPECT_EQ(1, outer->getEntitiesOf(NullEntity::getClassTypeInfo(), found));
	EXPECT_EQ(direct.ptr(), found[0]);
}

TEST(SpatialGroupEntityTest, MovingTheGroupMovesPlacedChildrenOnly)
{
	Ref<SpatialGroupEntity> group = new SpatialGroupEntity(translation(1, 0, 0));
	Ref<NullEntity> child = new NullEntity(translation(3, 2, 0));
	Ref<UnplacedEntity> unplaced = new UnplacedEntity();
	group->addEntity(child);
	// This child has no transform to move, and the group must pass over it without failing.
	group->addEntity(unplaced);
	group->setTransform(translation(1, 5, -2));

	Transform moved;
	ASSERT_TRUE(child->getTransform(moved));
	// The child keeps its offset (2, 2, 0) from the group: added to the new place (1, 5, -2), that
	// gives (3, 7, -2).
	expectNear(Vector4(3, 7, -2, 0), moved.getTranslation());
	Transform groupTransform;
	ASSERT_TRUE(group->getTransform(groupTransform));
	expectNear(Vector4(1, 5, -2, 0), groupTransform.getTranslation());
}

TEST(SpatialGroupEntityTest, MovingByARotationTurnsChildrenAroundTheGroup)
{
	// A quarter turn about z around (1, 0, 0): the child at (2, 0, 0) goes to (1, 1, 0).
	Ref<SpatialGroupEntity> group = new SpatialGroupEntity(translation(1, 0, 0));
	Ref<NullEntity> child = new NullEntity(translation(2, 0, 0));
	group->addEntity(child);
	// A quaternion holds the sine and cosine of half the angle. For a quarter turn that is 45
	// degrees, where both equal the square root of 0.5.
	const float half = std::sqrt(0.5f);
	group->setTransform(Transform(Vector4(1, 0, 0, 0), Quaternion(0, 0, half, half)));
	Transform moved;
	ASSERT_TRUE(child->getTransform(moved));
	expectNear(Vector4(1, 1, 0, 0), moved.getTranslation());
}

TEST(SpatialGroupEntityTest, BoundingBoxEnclosesChildrenInTheGroupsSpace)
{
	Ref<SpatialGroupEntity> group = new SpatialGroupEntity(translation(10, 0, 0));
	EXPECT_TRUE(group->getBoundingBox().empty());
	EXPECT_TRUE(group->getWorldBoundingBox().empty());
	// An empty box has its minimum at the largest float, so the first point added becomes the
	// minimum. Taking the box to world space must leave that value alone.
	EXPECT_EQ(3.4028235e38f, group->getWorldBoundingBox().mn.x);

	// Null entities are points; the unplaced child counts as placed at the identity.
	group->addEntity(new NullEntity(translation(12, 1, 0)));
	group->addEntity(new NullEntity(translation(9, -3, 4)));
	group->addEntity(new UnplacedEntity());
	const Aabb box = group->getBoundingBox();
	// Points (2, 1, 0) and (-1, -3, 4) in group space; the unit box at the identity moves to -10 on x.
	EXPECT_NEAR(-11.0f, box.mn.x, 1e-5f);
	// From the child at 12: 12 - 10 = 2 in the group's space.
	EXPECT_NEAR(2.0f, box.mx.x, 1e-5f);
	EXPECT_NEAR(-3.0f, box.mn.y, 1e-5f);
	EXPECT_NEAR(1.0f, box.mx.y, 1e-5f);
	// The unit box sets this limit, as the two points lie at 0 and 4 on z.
	EXPECT_NEAR(-1.0f, box.mn.z, 1e-5f);
	EXPECT_NEAR(4.0f, box.mx.z, 1e-5f);

	// The group is only shifted by 10 on x, so the limits -11 and 2 become -1 and 12.
	const Aabb world = group->getWorldBoundingBox();
	EXPECT_NEAR(-1.0f, world.mn.x, 1e-5f);
	EXPECT_NEAR(12.0f, world.mx.x, 1e-5f);
}

TEST(NullEntityTest, WorldBoundingBoxIsThePointAtItsTranslation)
{
	Ref<NullEntity> entity = new NullEntity(translation(4, -2, 7));
	const Aabb local = entity->getBoundingBox();
	// A box of no size that holds one point is not the same as an empty box, so it still counts
	// when a group encloses it.
	EXPECT_FALSE(local.empty());
	expectNear(Vector4::zero(), local.mn);
	expectNear(Vector4::zero(), local.mx);
	const Aabb world = entity->getWorldBoundingBox();
	expectNear(Vector4(4, -2, 7, 0), world.mn.asDirection());
	expectNear(Vector4(4, -2, 7, 0), world.mx.asDirection());
}

TEST(SpatialEntityTest, WithoutTransformTheWorldBoxIsTheLocalBox)
{
	Ref<UnplacedEntity> entity = new UnplacedEntity();
	// Starts from a value other than the identity, so that a failed getTransform can be seen to
	// leave its output alone.
	Transform untouched = translation(5, 5, 5);
	EXPECT_FALSE(entity->getTransform(untouched));
	expectNear(Vector4(5, 5, 5, 0), untouched.getTranslation());
	expectNear(Vector4(-1, -1, -1, 0), entity->getWorldBoundingBox().mn);
}

}
}
