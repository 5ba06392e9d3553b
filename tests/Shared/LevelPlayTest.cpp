#include <algorithm>
#include "Core/Timer/FrameBudget.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VolumeTriggerEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Player/PlayerEntity.h"
#include "LevelTestSupport.h"

namespace game::test
{
namespace
{

using Key = input::DefaultControlType;

const TestScripts c_scripts = {
	// Blocks
	LR"(
function eventPlayerLand(self, context, player) recorder:noteOther("eventPlayerLand", self, context, player) end
function eventPixelated(self, context) recorder:note("eventPixelated", self, context) end
)",
	// Pickups: a flower is taken when the ball touches it.
	LR"(
function eventPick(self, context, other)
	recorder:noteOther("eventPick", self, context, other)
	self:setPicked(true)
end
)",
	// The ball
	LR"(
function eventLand(self, context) recorder:note("eventLand", self, context) end
)",
	// The level pixelates as the ball comes near and says when every block has switched.
	LR"(
function eventInit(self, context)
	recorder:note("eventInit", self, context)
	self:initPixelate(context)
end
function eventTick(self, context, time)
	if self:updatePixelate(context, time) and not done then
		done = true
		recorder:note("pixelatedAll", self, context)
	end
end
)",
	// The trigger has no script class of its own: it reaches its script as nil.
	LR"(
function eventTriggerEnter(self, context, other) recorder:noteOther("eventTriggerEnter", self, context, other) end
function eventTriggerLeave(self, context, other) recorder:noteOther("eventTriggerLeave", self, context, other) end
function eventCollideEnter(self, context, other) recorder:noteOther("eventCollideEnter", self, context, other) end
function eventCollideLeave(self, context, other) recorder:noteOther("eventCollideLeave", self, context, other) end
)"
};

int32_t countOf(const std::vector<std::wstring>& lines, const std::wstring& line)
{
	return int32_t(std::count(lines.begin(), lines.end(), line));
}

int32_t indexOf(const std::vector<std::wstring>& lines, const std::wstring& line)
{
	auto it = std::find(lines.begin(), lines.end(), line);
	return it != lines.end() ? int32_t(it - lines.begin()) : -1;
}

}

// The ball rolls over the flower in frames whose script time is spent, which refuse every call: the
// pick waits, and is told at the first step that has script time, the ball gone by then.
TEST(LevelPlayTest, AFlowerTheBallRollsThroughInSpentFramesIsStillTaken)
{
	LevelRig level(c_scripts, makeDozenLevel(Guid(), Guid()));
	ASSERT_TRUE(level.rig.level && level.rig.player);
	const auto& slots = level.rig.level->getSlots();
	const std::vector<std::wstring>& lines = level.recorder->lines;
	level.rig.steps(5);
	level.rig.key(Key::KeyUP, true);
	bool spentOverTheFlower = false;
	for (int32_t i = 0; i < 3000 && level.rig.position().z < 5.0f; ++i)
	{
		// From a block before the flower's to one after it.
		if (level.rig.position().z > 1.8f && level.rig.position().z < 4.2f)
		{
			const FrameBudget::Frame spent(0.0);
			level.rig.step();
			spentOverTheFlower = true;
			continue;
		}
		if (spentOverTheFlower)
			break;
		level.rig.step();
	}
	ASSERT_TRUE(spentOverTheFlower);
	EXPECT_EQ(0, countOf(lines, L"eventPick top3 context player"));
	EXPECT_FALSE(slots[3].top->isPicked());
	level.rig.step();
	EXPECT_GT(level.rig.position().z, 4.2f);
	EXPECT_EQ(1, countOf(lines, L"eventPick top3 context player"));
	EXPECT_TRUE(slots[3].top->isPicked());
	level.rig.steps(60);
	EXPECT_EQ(1, countOf(lines, L"eventPick top3 context player"));
}

TEST(LevelPlayTest, TheBallLandsPicksAFlowerAndPassesATriggerWhileTheLevelPixelates)
{
	LevelRig level(c_scripts, makeDozenLevel(Guid(), Guid()));
	ASSERT_TRUE(level.rig.level && level.rig.player && level.trigger);
	LevelEntity* built = level.rig.level;
	level.trigger->setTriggerRadius(0.6f);
	const auto& slots = built->getSlots();
	const std::vector<std::wstring>& lines = level.recorder->lines;

	// The level begins pixelated: every block and pickup shows its pixelated look at once.
	EXPECT_EQ(L"eventInit level context", lines.front());
	for (const LevelEntity::VoxaSlot& slot : slots)
		EXPECT_EQ(1.0f, slot.block->getAppearance());
	EXPECT_EQ(1.0f, slots[3].top->getAppearance());
	EXPECT_EQ(0, built->getPixelatedVoxaCount());

	// The ball settles on the first block.
	level.rig.steps(5);
	EXPECT_EQ(1, countOf(lines, L"eventLand player context"));
	EXPECT_EQ(1, countOf(lines, L"eventPlayerLand block0 context player"));
	EXPECT_EQ(1, built->getPixelatedVoxaCount());
	EXPECT_EQ(1, countOf(lines, L"eventPixelated block0 context"));

	// Rolling forward to the last block.
	level.rig.key(Key::KeyUP, true);
	for (int32_t i = 0; i < 3000 && level.rig.position().z < 10.6f; ++i)
		level.rig.step();
	level.rig.releaseAll();
	level.rig.steps(180);
	EXPECT_NEAR(11.0f, level.rig.position().z, 0.01f);
	EXPECT_NEAR(0.375f, level.rig.position().y, 0.01f);

	// The flower was picked once and is hidden; the button under block 8 was never touched.
	EXPECT_EQ(1, countOf(lines, L"eventPick top3 context player"));
	EXPECT_TRUE(slots[3].top->isPicked());
	EXPECT_FALSE(slots[8].bottom->isPicked());
	EXPECT_EQ(0, countOf(lines, L"eventPick bottom8 context player"));

	// The trigger was touched and its radius entered, then both were left, in that order.
	const int32_t enter = indexOf(lines, L"eventTriggerEnter nil context player");
	const int32_t leave = indexOf(lines, L"eventTriggerLeave nil context player");
	EXPECT_EQ(1, countOf(lines, L"eventTriggerEnter nil context player"));
	EXPECT_EQ(1, countOf(lines, L"eventTriggerLeave nil context player"));
	EXPECT_TRUE(enter >= 0 && leave > enter);
	EXPECT_EQ(1, countOf(lines, L"eventCollideEnter nil context player"));
	EXPECT_EQ(1, countOf(lines, L"eventCollideLeave nil context player"));
	EXPECT_LT(indexOf(lines, L"eventCollideEnter nil context player"), indexOf(lines, L"eventCollideLeave nil context player"));

	// Every block switched as the ball passed: the counts match the blocks and pickups there are,
	// the scripted blocks heard of it, and the level clears up.
	EXPECT_EQ(12, built->getPixelatedVoxaCount());
	EXPECT_EQ(2, built->getPixelatedPickupCount());
	EXPECT_TRUE(built->getPixelatedAll());
	EXPECT_EQ(1, countOf(lines, L"pixelatedAll level context"));
	int32_t pixelatedEvents = 0;
	for (size_t i = 0; i < slots.size(); ++i)
	{
		EXPECT_EQ(0.0f, slots[i].block->getAppearance()) << i;
		EXPECT_EQ(slots[i].block->getPrettyVisual(), slots[i].block->getCurrentVisual()) << i;
		pixelatedEvents += countOf(lines, L"eventPixelated block" + std::to_wstring(i) + L" context");
	}
	EXPECT_EQ(8, pixelatedEvents);
	EXPECT_EQ(0.0f, slots[8].bottom->getAppearance());
	EXPECT_FALSE(built->isPlayerOutsideBounds());
}

}
