/*
 * Builds small levels through LevelRig and checks the level entity directly: script queries,
 * bounds, the switch from the pixelated look, tick timing, drawing order and destruction. Apart
 * from what the rig's constructor does, the tests place the ball by hand and call the level's
 * methods themselves, so each result follows from known positions. Script calls come back as
 * recorder lines that name objects by slot. For pixelation, initPixelate resets the counts,
 * updatePixelate switches what the ball is near, and update then moves the appearance.
 */
#include <algorithm>
#include <vector>
#include "Core/Timer/FrameBudget.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Player/PlayerEntity.h"
#include "World/Entity/EntityUpdate.h"
#include "DrawingSupport.h"
#include "LevelTestSupport.h"

namespace game::test
{
namespace
{

//! Three blocks of the normal kind at z = 0, 1, 2, a fourth whose kind is missing, a flower on block 1.
Ref<LevelEntityData> smallLevel()
{
	// The ids passed here do not last: LevelRig overwrites the block set and level script ids
	// before it builds from this data.
	Ref<LevelEntityData> data = makeDozenLevel(Guid(), Guid());
	data->m_voxas.clear();
	// makeVoxaSet fills only three kinds, so kind 9 finds none. Slot 3 still counts as a slot but
	// holds no block.
	for (int32_t i = 0; i < 4; ++i)
		data->m_voxas.push_back(placedAt(Vector4(0.0f, 0.0f, float(i), 1.0f), i < 3 ? KindNormal : 9));
	data->m_voxas[1].m_pickupUpInstanceId = PickupFlower;
	return data;
}

const wchar_t* const c_blockScript = LR"(
function eventPixelated(self, context) recorder:note("eventPixelated", self, context) end
)";

void placeBall(PlayerEntity* ball, const Vector4& at)
{
	ball->setTransform(Transform(at, Quaternion::identity()));
}

}

TEST(LevelEntityTest, ScriptsAskTheLevelForBlocksCountsAndTheBall)
{
	// The rig's constructor fires eventInit after naming the objects, so the lines are complete
	// before the checks. The two heights bracket how far above a block at y = 0 getEntity reaches:
	// 0.175 still finds block 1, 0.325 finds nothing.
	const wchar_t* const levelScript = LR"(
function eventInit(self, context)
	recorder:noteText("count " .. self:getVoxaCount())
	recorder:noteText("near top " .. recorder:nameOf(self:getEntity(0, 0.175, 1)))
	recorder:noteText("above " .. recorder:nameOf(self:getEntity(0, 0.325, 1)))
	recorder:noteText("missing " .. recorder:nameOf(self:getEntity(0, 0, 3)))
	recorder:noteText("player " .. recorder:nameOf(self:getPlayerEntity()))
	recorder:noteText("outside " .. tostring(self:isPlayerOutsideBounds()))
	recorder:noteText("all " .. tostring(self:getPixelatedAll()))
end
)";
	// The scripts go in the order block, pickup, player, level, trigger, so the level's is the
	// fourth.
	LevelRig level({ L"", L"", L"", levelScript, L"" }, smallLevel());
	ASSERT_TRUE(level.rig.level);
	EXPECT_EQ((std::vector<std::wstring>{ L"count 4", L"near top block1", L"above nil", L"missing nil", L"player player", L"outside false", L"all false" }),
		level.recorder->lines);
}

TEST(LevelEntityTest, TheBallIsOutsideOnlyBeyondTheBoundsAndAMargin)
{
	LevelRig level({}, smallLevel());
	ASSERT_TRUE(level.rig.level && level.rig.player);
	LevelEntity* built = level.rig.level;
	// The blocks span x from -0.5 to 0.5 and z from -0.5 to 2.5; the missing one takes no room.
	placeBall(level.rig.player, Vector4(0.5f + 3.4f, 0.0f, 1.0f, 0.0f));
	EXPECT_FALSE(built->isPlayerOutsideBounds());
	// The distances bracket the margin: x = 0.5 + 3.4 = 3.9 is still inside, 0.5 + 3.6 = 4.1 is
	// outside. The same margin is tried below the blocks and past their far end.
	placeBall(level.rig.player, Vector4(0.5f + 3.6f, 0.0f, 1.0f, 0.0f));
	EXPECT_TRUE(built->isPlayerOutsideBounds());
	placeBall(level.rig.player, Vector4(0.0f, -0.5f - 3.6f, 1.0f, 0.0f));
	EXPECT_TRUE(built->isPlayerOutsideBounds());
	placeBall(level.rig.player, Vector4(0.0f, 0.0f, 2.5f + 3.4f, 0.0f));
	EXPECT_FALSE(built->isPlayerOutsideBounds());
}

TEST(LevelEntityTest, PixelationSwitchesEachBlockOnceAndCountsWhatThereIs)
{
	// With pixelation disabled the counts advance just the same, but the appearance stays at 1 and
	// the scripts hear nothing.
	for (bool enabled : { true, false })
	{
		LevelRig level({ c_blockScript, L"", L"", L"", L"" }, smallLevel());
		ASSERT_TRUE(level.rig.level && level.rig.player);
		LevelEntity* built = level.rig.level;
		const auto& slots = built->getSlots();
		built->enablePixelate(enabled);
		built->initPixelate(level.rig.context);
		EXPECT_EQ(1.0f, slots[0].block->getAppearance());
		EXPECT_EQ(1.0f, slots[1].top->getAppearance());

		// The ball passes over each block; a block switches once however long it stays near.
		for (float z : { 0.0f, 0.0f, 1.0f, 2.0f, 2.0f })
		{
			// 0.375 is the height at which the ball rests on a block at y = 0. The repeated z
			// values keep it near one block for two updates, which must still count as one switch.
			placeBall(level.rig.player, Vector4(0.0f, 0.375f, z, 0.0f));
			built->updatePixelate(level.rig.context, 1.0f / 60.0f);
		}
		EXPECT_EQ(3, built->getPixelatedVoxaCount()) << enabled;
		EXPECT_EQ(1, built->getPixelatedPickupCount()) << enabled;
		// The slot whose block could not be made does not hold the level back.
		EXPECT_TRUE(built->getPixelatedAll()) << enabled;

		// Switching only marks a block; its appearance moves in update. A single step of half a
		// second carries it from 1 all the way to 0, so exact values can be compared.
		const world::EntityUpdate update(0.5f);
		built->update(&update);
		for (int32_t i = 0; i < 3; ++i)
		{
			EXPECT_EQ(enabled ? 0.0f : 1.0f, slots[uint32_t(i)].block->getAppearance()) << i;
			EXPECT_EQ(enabled ? 1 : 0, std::count(level.recorder->lines.begin(), level.recorder->lines.end(),
				L"eventPixelated block" + std::to_wstring(i) + L" context")) << i;
		}
		EXPECT_EQ(enabled ? 0.0f : 1.0f, slots[1].top->getAppearance());

		// A new start shows the pixelated look again and counts from nothing.
		built->initPixelate(level.rig.context);
		EXPECT_EQ(0, built->getPixelatedVoxaCount());
		EXPECT_EQ(1.0f, slots[2].block->getAppearance());
		EXPECT_FALSE(slots[2].block->isPixelated());
	}
}

TEST(LevelEntityTest, ABlockDestroyedByAScriptLeavesTheOthersAndTheCountsAlone)
{
	// Block 0 destroys itself from inside its own event, while updatePixelate is still running, so
	// the level has to cope with a block that goes away during the call.
	const wchar_t* const blockScript = LR"(
function eventPixelated(self, context)
	recorder:note("eventPixelated", self, context)
	if recorder:nameOf(self) == "block0" then recorder:destroy(self) end
end
)";
	LevelRig level({ blockScript, L"", L"", L"", L"" }, smallLevel());
	ASSERT_TRUE(level.rig.level && level.rig.player);
	LevelEntity* built = level.rig.level;
	const auto& slots = built->getSlots();
	built->initPixelate(level.rig.context);
	placeBall(level.rig.player, Vector4(0.0f, 0.375f, 0.0f, 0.0f));
	built->updatePixelate(level.rig.context, 1.0f / 60.0f);
	// The slot keeps its reference, so the destroyed block can still be asked for its state.
	EXPECT_TRUE(slots[0].block->isDestroyed());
	EXPECT_FALSE(slots[1].block->isDestroyed());
	EXPECT_EQ(1.0f, slots[1].block->getAppearance());
	EXPECT_EQ(1, built->getPixelatedVoxaCount());
	EXPECT_FALSE(built->getPixelatedAll());
	// This height finds a live block, as the first test shows for block 1, so the null result
	// comes from the destruction.
	EXPECT_EQ(nullptr, built->getEntity(0.0f, 0.175f, 0.0f));

	for (float z : { 1.0f, 2.0f })
	{
		placeBall(level.rig.player, Vector4(0.0f, 0.375f, z, 0.0f));
		built->updatePixelate(level.rig.context, 1.0f / 60.0f);
	}
	// The destroyed block stays in the count: 1 + 2 = 3, which is what lets the level report that
	// everything has switched.
	EXPECT_EQ(3, built->getPixelatedVoxaCount());
	EXPECT_TRUE(built->getPixelatedAll());
}

// A level script's clock, the sum of its ticks' times, keeps to the game's time: a tick that a frame
// without script time refused hands its time to the next one that runs.
TEST(LevelEntityTest, ARefusedTickKeepsItsTime)
{
	const wchar_t* const levelScript = LR"(
local clock = 0
function eventTick(self, context, deltaTime)
	clock = clock + deltaTime
	recorder:noteTime("eventTick", self, context, clock)
end
)";
	LevelRig level({ L"", L"", L"", levelScript, L"" }, smallLevel());
	ASSERT_TRUE(level.rig.level);
	// One step a frame; the frames marked spent had no script time left for the level's tick.
	const bool spent[] = { false, true, true, false, true, true, true, true, false, false };
	// Holds the game time at each tick that runs. Those are steps 1, 4, 9 and 10, so the clock
	// must read 1, 4, 9 and 10 times DeltaTime; the tick at step 4 receives three steps' time at
	// once.
	std::vector<float> expected;
	float gameTime = 0.0f;
	for (const bool frameSpent : spent)
	{
		gameTime += PlayerRig::DeltaTime;
		if (frameSpent)
		{
			// A budget of 0 leaves no script time for as long as this object lives, so it has to
			// be in scope during the call below.
			const FrameBudget::Frame frame(0.0);
			level.rig.level->fireTickEvent(level.rig.context, PlayerRig::DeltaTime);
		}
		else
		{
			level.rig.level->fireTickEvent(level.rig.context, PlayerRig::DeltaTime);
			expected.push_back(gameTime);
		}
	}
	// A refused tick is not replayed later as a tick of its own, so four entries are expected, not
	// ten. The loop below relies on equal sizes.
	ASSERT_EQ(expected.size(), level.recorder->times.size());
	for (size_t i = 0; i < expected.size(); ++i)
		EXPECT_NEAR(expected[i], level.recorder->times[i], 1e-5f) << i;
	EXPECT_EQ(L"eventTick level context", level.recorder->lines.back());
}

TEST(LevelEntityTest, DrawsSlotsInOrderThenTheBallWithinItsBounds)
{
	LevelRig level({}, smallLevel());
	ASSERT_TRUE(level.rig.level && level.rig.player);
	LevelEntity* built = level.rig.level;
	const auto& slots = built->getSlots();
	Drawing drawing;
	const std::vector<world::Entity*> drawn = drawing.draw(built);
	// Within a slot the block comes before its pickup, and slot 3, having no block, adds nothing.
	const std::vector<world::Entity*> expected = { slots[0].block->getCurrentVisual(), slots[1].block->getCurrentVisual(), slots[1].top->getCurrentVisual(),
		slots[2].block->getCurrentVisual(), level.rig.player->getCharacter() };
	EXPECT_EQ(expected, drawn);
	// The view's bounds are the blocks' bounds grown by 1 on each side: -0.5 - 1 = -1.5 and, along
	// z, 2.5 + 1 = 3.5.
	EXPECT_EQ(-1.5f, drawing.view->getWorldMin().x);
	EXPECT_EQ(-1.5f, drawing.view->getWorldMin().z);
	EXPECT_EQ(1.5f, drawing.view->getWorldMax().y);
	EXPECT_EQ(3.5f, drawing.view->getWorldMax().z);

	// The pixel effect stays within [0, 1] and settles on the share of switched blocks.
	built->initPixelate(level.rig.context);
	placeBall(level.rig.player, Vector4(0.0f, 0.375f, 0.0f, 0.0f));
	built->updatePixelate(level.rig.context, 1.0f / 60.0f);
	built->setPixelFx(0.5f, 3);
	const world::EntityUpdate update(1.0f / 60.0f);
	for (int32_t i = 0; i < 120; ++i)
	{
		built->update(&update);
		EXPECT_GE(built->getPixelFxValue(), 0.0f);
		EXPECT_LE(built->getPixelFxValue(), 1.0f);
	}
	// One switched block out of the three that exist gives 1/3; counting the empty slot would give
	// 1/4. The 120 updates are two seconds for the value to settle.
	EXPECT_NEAR(1.0f / 3.0f, built->getPixelFxValue(), 1e-3f);

	// Destroying the level destroys what it owns.
	Ref<VoxaEntity> first = slots[0].block;
	// These references are taken before destroy, which empties the slots and drops the player, so
	// that both objects can still be examined afterwards.
	Ref<PlayerEntity> ball = level.rig.player;
	built->destroy();
	EXPECT_TRUE(built->getSlots().empty());
	EXPECT_TRUE(first->isDestroyed());
	EXPECT_TRUE(ball->isDestroyed());
	EXPECT_FALSE(built->getPlayerEntity());
}

}
