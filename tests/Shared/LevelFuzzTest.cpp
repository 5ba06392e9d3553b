#include <vector>
#include "Common/LogCapture.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Math/Random.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Physics/Bullet/PhysicsManagerBullet.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/GameTypes.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Level/LevelEntityData.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "Shared/SharedTestSupport.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "LevelTestSupport.h"

namespace game::test
{
namespace
{

//! Reads level data and builds what it reads, as the loader does, with a block set from the database.
class LevelFuzzTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		registerGameTypes();
		ASSERT_TRUE(m_assets.valid());
		m_assets.resourceManager->addFactory(new VoxaSetResourceFactory(m_assets.database));
		m_voxaSet = m_assets.store(L"Sets/Blocks", makeVoxaSet(Guid(), Guid(), Guid()));
		m_physicsManager = new physics::PhysicsManagerBullet();
		ASSERT_TRUE(m_physicsManager->create(1.0f / 60.0f));
		m_builder = new world::EntityBuilder();
		m_builder->addFactory(new BoxMeshFactory());
		m_builder->addFactory(new EntityFactory(m_assets.resourceManager, nullptr, nullptr, nullptr, m_physicsManager, nullptr));
	}

	void TearDown() override
	{
		m_builder = nullptr;
		m_physicsManager->destroy();
	}

	//! True when the bytes gave a level; a description that reads but builds nothing must say why.
	bool readAndBuild(const std::vector<uint8_t>& bytes, const std::string& what)
	{
		korvane::test::LogCapture errors;
		Ref<MemoryStream> stream = new MemoryStream(const_cast<uint8_t*>(bytes.data()), int32_t(bytes.size()), true, false);
		Ref<LevelEntityData> data = checkedCast<LevelEntityData>(BinarySerializer(stream).readObject());
		Ref<LevelEntity> level;
		if (data)
		{
			m_builder->begin(nullptr);
			level = checkedCast<LevelEntity>(m_builder->create(data));
			m_builder->end();
		}
		if (level)
		{
			// What was built can be played on: every block and pickup updates and the bounds are sound.
			const world::EntityUpdate update(1.0f / 60.0f);
			level->update(&update);
			const Aabb bounds = level->getBoundingBox();
			EXPECT_TRUE(bounds.empty() || (bounds.mn.x <= bounds.mx.x && bounds.mn.y <= bounds.mx.y && bounds.mn.z <= bounds.mx.z)) << what;
			level->destroy();
			return true;
		}
		if (data)
		{
			EXPECT_FALSE(errors.lines().empty()) << what;
		}
		return false;
	}

	korvane::test::TestDatabase m_assets;
	Guid m_voxaSet;
	Ref<physics::PhysicsManagerBullet> m_physicsManager;
	Ref<world::EntityBuilder> m_builder;
};

}

TEST_F(LevelFuzzTest, LevelDataCutAtEveryOffsetBuildsOrFailsWithALine)
{
	const std::vector<uint8_t> good = binaryOf(makeDozenLevel(m_voxaSet, Guid()));
	ASSERT_TRUE(readAndBuild(good, "whole"));
	int32_t built = 0;
	for (size_t cut = 0; cut < good.size(); ++cut)
	{
		const std::vector<uint8_t> bytes(good.begin(), good.begin() + std::ptrdiff_t(cut));
		built += readAndBuild(bytes, "cut at " + std::to_string(cut)) ? 1 : 0;
	}
	// Data cut short of its last member is not a level.
	EXPECT_EQ(0, built);
}

TEST_F(LevelFuzzTest, MutatedLevelDataBuildsOrFailsWithALine)
{
	const std::vector<uint8_t> good = binaryOf(makeDozenLevel(m_voxaSet, Guid()));
	Random random(20261215);
	int32_t built = 0;
	for (int32_t round = 0; round < 2000; ++round)
	{
		std::vector<uint8_t> bytes = good;
		const uint32_t changes = 1 + random.next() % 4;
		for (uint32_t i = 0; i < changes; ++i)
			bytes[random.next() % bytes.size()] = uint8_t(random.next());
		built += readAndBuild(bytes, "round " + std::to_string(round)) ? 1 : 0;
	}
	// Changed values still build; changed structure does not.
	EXPECT_GT(built, 0);
	EXPECT_LT(built, 2000);
}

}
