/*
 * Builds entities from external descriptions that name a group stored in a compact database file.
 * The one test stores a prefab, refers to it once with a transform and once without, builds both
 * between a single begin and end, and compares where the children land. It then reads the prefab
 * again to see that placing it changed nothing in the database.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Database/Database.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/ExternalEntityData.h"
#include "World/Entity/ExternalSpatialEntityData.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/Entity/SpatialGroupEntityData.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{
namespace
{

using test::expectNear;
using test::translation;

// External descriptions resolved from a compact database file.
class DatabaseEntityTest : public testing::Test
{
protected:
	void SetUp() override { ASSERT_TRUE(m_assets.valid()); }

	korvane::test::TestDatabase m_assets{ "world.compact" };
};

TEST_F(DatabaseEntityTest, ExternalGroupIsPlacedAsACopy)
{
	Ref<SpatialGroupEntityData> prefab = new SpatialGroupEntityData();
	prefab->setName(L"Prefab");
	Ref<NullEntityData> marker = new NullEntityData();
	marker->setName(L"Marker");
	marker->setTransform(translation(1, 0, 0));
	prefab->getEntityData().push_back(marker);
	const Guid prefabGuid = m_assets.store(L"prefabs/Prefab", prefab);

	Ref<ExternalSpatialEntityData> placed = new ExternalSpatialEntityData();
	placed->getGuid() = prefabGuid;
	placed->setTransform(translation(0, 0, 10));
	Ref<ExternalEntityData> unplaced = new ExternalEntityData();
	unplaced->getGuid() = prefabGuid;

	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(m_assets.database));
	Ref<EntityManager> manager = new EntityManager();
	builder->begin(manager);
	Ref<SpatialGroupEntity> group = checkedCast<SpatialGroupEntity>(builder->create(placed));
	Ref<SpatialGroupEntity> original = checkedCast<SpatialGroupEntity>(builder->create(unplaced));
	builder->end();
	ASSERT_TRUE(group && original);

	ASSERT_EQ(1u, group->getEntities().size());
	Transform transform;
	checkedCast<NullEntity>(group->getEntities()[0])->getTransform(transform);
	// The prefab's own group sits at the origin, so moving it to z = 10 carries the marker along
	// from (1, 0, 0) to (1, 0, 10). The group built without a transform leaves its marker at (1,
	// 0, 0).
	expectNear(Vector4(1, 0, 10, 0), transform.getTranslation());
	checkedCast<NullEntity>(original->getEntities()[0])->getTransform(transform);
	expectNear(Vector4(1, 0, 0, 0), transform.getTranslation());
	// Each reference builds its own group and marker, and the external descriptions register
	// nothing beyond that: two of each.
	EXPECT_EQ(2, manager->getEntityCount(NullEntity::getClassTypeInfo()));
	EXPECT_EQ(2, manager->getEntityCount(SpatialGroupEntity::getClassTypeInfo()));

	// The stored object is untouched.
	Ref<SpatialGroupEntityData> again = m_assets.database->getObjectReadOnly<SpatialGroupEntityData>(prefabGuid);
	ASSERT_TRUE(again);
	// The prefab was stored without a transform; a placement written through to it would show here
	// as (0, 0, 10).
	expectNear(Vector4(0, 0, 0, 0), again->getTransform().getTranslation());
}

}
}
