#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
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
	void SetUp() override
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "korvane-world-XXXXXX").string();
		const char* made = ::mkdtemp(pattern.data());
		ASSERT_NE(nullptr, made);
		m_folder = made;
		forceLinkType(db::CompactDatabase::getClassTypeInfo());
		const std::string file = m_folder + "/world.compact";
		m_database = new db::Database();
		ASSERT_TRUE(m_database->create(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" +
			std::wstring(file.begin(), file.end()))));
	}

	void TearDown() override
	{
		if (m_database)
			m_database->close();
		m_database = nullptr;
		std::error_code ignored;
		std::filesystem::remove_all(m_folder, ignored);
	}

	Guid store(const std::wstring& path, ISerializable* object)
	{
		Ref<db::Instance> instance = m_database->createInstance(path);
		EXPECT_TRUE(instance && instance->checkout());
		EXPECT_TRUE(instance->setObject(object));
		EXPECT_TRUE(instance->commit());
		return instance->getGuid();
	}

	std::string m_folder;
	Ref<db::Database> m_database;
};

TEST_F(DatabaseEntityTest, ExternalGroupIsPlacedAsACopy)
{
	Ref<SpatialGroupEntityData> prefab = new SpatialGroupEntityData();
	prefab->setName(L"Prefab");
	Ref<NullEntityData> marker = new NullEntityData();
	marker->setName(L"Marker");
	marker->setTransform(translation(1, 0, 0));
	prefab->getEntityData().push_back(marker);
	const Guid prefabGuid = store(L"prefabs/Prefab", prefab);

	Ref<ExternalSpatialEntityData> placed = new ExternalSpatialEntityData();
	placed->getGuid() = prefabGuid;
	placed->setTransform(translation(0, 0, 10));
	Ref<ExternalEntityData> unplaced = new ExternalEntityData();
	unplaced->getGuid() = prefabGuid;

	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(m_database));
	Ref<EntityManager> manager = new EntityManager();
	builder->begin(manager);
	Ref<SpatialGroupEntity> group = checkedCast<SpatialGroupEntity>(builder->create(placed));
	Ref<SpatialGroupEntity> original = checkedCast<SpatialGroupEntity>(builder->create(unplaced));
	builder->end();
	ASSERT_TRUE(group && original);

	ASSERT_EQ(1u, group->getEntities().size());
	Transform transform;
	checkedCast<NullEntity>(group->getEntities()[0])->getTransform(transform);
	expectNear(Vector4(1, 0, 10, 0), transform.getTranslation());
	checkedCast<NullEntity>(original->getEntities()[0])->getTransform(transform);
	expectNear(Vector4(1, 0, 0, 0), transform.getTranslation());
	EXPECT_EQ(2, manager->getEntityCount(NullEntity::getClassTypeInfo()));
	EXPECT_EQ(2, manager->getEntityCount(SpatialGroupEntity::getClassTypeInfo()));

	// The stored object is untouched.
	Ref<SpatialGroupEntityData> again = m_database->getObjectReadOnly<SpatialGroupEntityData>(prefabGuid);
	ASSERT_TRUE(again);
	expectNear(Vector4(0, 0, 0, 0), again->getTransform().getTranslation());
}

}
}
