/*
 * Checks the store that finds entities by exact type together with a name or an index. Two small
 * types derived from NullEntity give the manager separate ranges to keep apart, and each test
 * fills a manager of its own. Indices count within the range of one type, so inserting or removing
 * in one range must leave the indices of the other as they were. Entities are compared by address,
 * because the manager has to hand back the same objects it was given.
 */
#include <set>
#include <gtest/gtest.h>
#include "World/Entity/EntityManager.h"
#include "World/Entity/NullEntity.h"

namespace korvane::world
{
namespace
{

// Differs from NullEntity only in its type record, which is what the manager sorts by.
class CameraEntity : public NullEntity
{
	KORVANE_RTTI_CLASS;

public:
	CameraEntity() : NullEntity(Transform::identity()) {}
};

// A second type with the same base, so that two ranges can be mixed up if the manager goes wrong.
class MarkerEntity : public NullEntity
{
	KORVANE_RTTI_CLASS;

public:
	MarkerEntity() : NullEntity(Transform::identity()) {}
};

// Both records name NullEntity as the base; the search for derived types relies on that link.
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.CameraEntity", CameraEntity, NullEntity)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.MarkerEntity", MarkerEntity, NullEntity)

const TypeInfo& cameraType() { return CameraEntity::getClassTypeInfo(); }
const TypeInfo& markerType() { return MarkerEntity::getClassTypeInfo(); }

TEST(EntityManagerTest, EntriesOfOneTypeStayTogether)
{
	Ref<EntityManager> manager = new EntityManager();
	Ref<CameraEntity> a1 = new CameraEntity(), a2 = new CameraEntity();
	Ref<MarkerEntity> b1 = new MarkerEntity();
	manager->insertEntity(L"A1", a1);
	manager->insertEntity(L"B1", b1);
	// Inserted after B1 but expected at index 1 of the cameras, so the order of insertion counts
	// only within a type.
	manager->insertEntity(L"A2", a2);

	EXPECT_EQ(2, manager->getEntityCount(cameraType()));
	EXPECT_EQ(a1.ptr(), manager->getEntity(cameraType(), 0u).ptr());
	EXPECT_EQ(a2.ptr(), manager->getEntity(cameraType(), 1u).ptr());
	// The cameras end at index 1. With the ranges side by side, an index that ran past the end
	// would reach B1, so the lookup must stop and return null.
	EXPECT_EQ(nullptr, manager->getEntity(cameraType(), 2u).ptr());
	EXPECT_EQ(b1.ptr(), manager->getEntity(markerType(), 0u).ptr());
	EXPECT_EQ(b1.ptr(), manager->getEntity(markerType(), L"B1").ptr());
	EXPECT_EQ(a2.ptr(), manager->getEntity(cameraType(), L"A2").ptr());
	// Names are matched with regard to case.
	EXPECT_EQ(nullptr, manager->getEntity(cameraType(), L"a2").ptr());
}

TEST(EntityManagerTest, AddRegistersOnceUnderTheFirstNameInsertTwice)
{
	Ref<EntityManager> manager = new EntityManager();
	Ref<CameraEntity> camera = new CameraEntity();
	manager->addEntity(L"Camera", camera);
	// The entity is already registered, so this neither adds an entry nor renames the first one.
	manager->addEntity(L"Other", camera);
	EXPECT_EQ(1, manager->getEntityCount(cameraType()));
	EXPECT_EQ(camera.ptr(), manager->getEntity(cameraType(), L"Camera").ptr());
	EXPECT_EQ(nullptr, manager->getEntity(cameraType(), L"Other").ptr());

	// insertEntity does not look for an earlier entry, so the same object is now held twice and
	// counted twice.
	manager->insertEntity(L"Other", camera);
	EXPECT_EQ(2, manager->getEntityCount(cameraType()));
	EXPECT_EQ(camera.ptr(), manager->getEntity(cameraType(), L"Other").ptr());
}

TEST(EntityManagerTest, NamedLookupIsByExactTypeButGetEntitiesOfFindsDerived)
{
	Ref<EntityManager> manager = new EntityManager();
	Ref<CameraEntity> camera = new CameraEntity();
	Ref<MarkerEntity> marker = new MarkerEntity();
	Ref<NullEntity> plain = new NullEntity(Transform::identity());
	manager->addEntity(L"Camera", camera);
	manager->addEntity(L"Marker", marker);
	manager->addEntity(L"Plain", plain);

	// The camera is a NullEntity by inheritance, but its entry belongs to CameraEntity, so asking
	// for the base type by name finds nothing.
	EXPECT_EQ(nullptr, manager->getEntity(NullEntity::getClassTypeInfo(), L"Camera").ptr());
	EXPECT_EQ(1, manager->getEntityCount(NullEntity::getClassTypeInfo()));

	RefArray<Entity> found;
	EXPECT_EQ(3, manager->getEntitiesOf(NullEntity::getClassTypeInfo(), found));
	// Collected into a set because the order of the result is not part of this check.
	std::set<Entity*> all(found.begin(), found.end());
	EXPECT_EQ((std::set<Entity*>{ camera.ptr(), marker.ptr(), plain.ptr() }), all);

	// The array is not cleared first and the answer is its whole size: the 3 from before plus 1
	// camera make 4.
	EXPECT_EQ(4, manager->getEntitiesOf(cameraType(), found));
	EXPECT_EQ(camera.ptr(), found[3]);
}

TEST(EntityManagerTest, EmptiedRangeTakesItsNextEntityAtItsOldPlace)
{
	Ref<EntityManager> manager = new EntityManager();
	Ref<CameraEntity> a1 = new CameraEntity(), a2 = new CameraEntity(), a3 = new CameraEntity();
	Ref<MarkerEntity> b1 = new MarkerEntity(), b2 = new MarkerEntity();
	manager->insertEntity(L"A1", a1);
	manager->insertEntity(L"B1", b1);
	manager->insertEntity(L"B2", b2);
	// Takes away the only camera, which leaves a range of length 0 in front of the markers.
	manager->removeEntity(a1);
	EXPECT_EQ(0, manager->getEntityCount(cameraType()));
	EXPECT_EQ(b1.ptr(), manager->getEntity(markerType(), 0u).ptr());
	EXPECT_EQ(b2.ptr(), manager->getEntity(markerType(), 1u).ptr());

	manager->insertEntity(L"A2", a2);
	manager->insertEntity(L"A3", a3);
	EXPECT_EQ(2, manager->getEntityCount(cameraType()));
	EXPECT_EQ(a2.ptr(), manager->getEntity(cameraType(), 0u).ptr());
	EXPECT_EQ(a3.ptr(), manager->getEntity(cameraType(), 1u).ptr());
	// Two cameras went in ahead of the markers, so the start of the marker range has to move along
	// with them or index 0 would no longer be B1.
	EXPECT_EQ(b1.ptr(), manager->getEntity(markerType(), 0u).ptr());
	EXPECT_EQ(b2.ptr(), manager->getEntity(markerType(), 1u).ptr());

	// The whole store in order: the cameras' range first, then the markers'.
	RefArray<Entity> found;
	manager->getEntitiesOf(NullEntity::getClassTypeInfo(), found);
	EXPECT_EQ(4u, found.size());
}

TEST(EntityManagerTest, RemovingUnknownOrTwiceChangesNothing)
{
	Ref<EntityManager> manager = new EntityManager();
	Ref<CameraEntity> a1 = new CameraEntity(), a2 = new CameraEntity(), stranger = new CameraEntity();
	Ref<MarkerEntity> b1 = new MarkerEntity(), unknownType = new MarkerEntity();
	Ref<NullEntity> neverTyped = new NullEntity(Transform::identity());
	manager->insertEntity(L"A1", a1);
	manager->insertEntity(L"A2", a2);
	manager->insertEntity(L"B1", b1);
	// The type is known here but this object was not inserted, so the two stored cameras must
	// stay.
	manager->removeEntity(stranger);
	// No entry of type NullEntity was ever made, so there is not even a range to search.
	manager->removeEntity(neverTyped);
	manager->removeEntity(a1);
	manager->removeEntity(a1);
	EXPECT_EQ(1, manager->getEntityCount(cameraType()));
	// A2 moves down from index 1 to 0 once A1 is gone, and the second removal of A1 must not take
	// it too.
	EXPECT_EQ(a2.ptr(), manager->getEntity(cameraType(), 0u).ptr());
	EXPECT_EQ(b1.ptr(), manager->getEntity(markerType(), 0u).ptr());
	EXPECT_EQ(1, manager->getEntityCount(markerType()));
	// Only the local reference is left, so the manager let go of its own exactly once.
	EXPECT_EQ(1, a1->getReferenceCount());
}

}
}
