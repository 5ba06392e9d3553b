/*
 * These tests advance the player one fixed step at a time and check which block events come out,
 * what a zero-time step leaves alone, how ghosts fade, and what happens when a script replaces the
 * controller in mid-step. StepRig sets the keys, updates physics, input and entities in that
 * order, calls stepPlayer last and hands back only the lines recorded during that step. The last
 * test runs the same order on a bare PlayerRig, because its block script calls createPlayer
 * instead of a recorder.
 */
#include <algorithm>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Input/InputState.h"
#include "Shared/Parameters.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/State/PlayerStep.h"
#include "World/Entity/EntityUpdate.h"
#include "EventRecorder.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

using Key = input::DefaultControlType;

// The handlers need the global recorder to be set before the first event. The extra argument is
// dropped, so a side hit gives a line of the same shape as an enter.
const wchar_t* const BlockScript = LR"(
function eventCollideEnter(self, context, other) recorder:noteOther("eventCollideEnter", self, context, other) end
function eventCollideLeave(self, context, other) recorder:noteOther("eventCollideLeave", self, context, other) end
function eventCollideUpdate(self, context, other, time) recorder:noteOtherTime("eventCollideUpdate", self, context, other, time) end
function eventCollide90Enter(self, context, other, extra) recorder:noteOther("eventCollide90Enter", self, context, other) end
)";

void registerClasses(script::IScriptManager* scriptManager)
{
	scriptManager->registerClass(new script::AutoScriptClass<GameContext>());
	scriptManager->registerClass(new script::AutoScriptClass<VoxaEntity>());
	EventRecorder::registerClass(scriptManager);
}

//! A row of blocks whose events reach the recorder, stepped by the game's own player step.
class StepRig
{
public:
	// The comma expression completes the by-value copy of desc before rig is built from it, so a
	// blockScript or registerClasses set by the caller is overwritten.
	explicit StepRig(RigDesc desc = RigDesc())
	:	rig((desc.blockScript = BlockScript, desc.registerClasses = registerClasses, desc))
	{
		rig.setGlobal(L"recorder", recorder);
		for (uint32_t i = 0; i < rig.blocks.size(); ++i)
			recorder->name(rig.blocks[i], L"block" + std::to_wstring(i));
		recorder->name(rig.player, L"player");
		recorder->name(rig.context, L"context");
	}

	//! One fixed step as the game state runs it; the lines the step recorded.
	std::vector<std::wstring> step(const std::vector<Key>& held = {}, float deltaTime = PlayerRig::DeltaTime)
	{
		// Releasing everything first makes held the complete key set of this step; no key carries
		// over from the step before.
		rig.releaseAll();
		for (Key key : held)
			rig.key(key, true);
		const size_t before = recorder->lines.size();
		// update() is not told the delta, so even a tiny positive one runs it as a normal step
		// would; only zero or less skips it.
		if (deltaTime > 0.0f)
			rig.physicsManager->update();
		rig.inputSystem->update();
		world::EntityUpdate update(deltaTime);
		// The loop walks a temporary array built from rig.entities, so entities added or removed
		// during an update do not disturb the iteration.
		for (GameEntity* entity : RefArray<GameEntity>(rig.entities))
			entity->update(&update);
		stepPlayer(rig.context, rig.entities, parameters, rig.player, deltaTime);
		return std::vector<std::wstring>(recorder->lines.begin() + std::ptrdiff_t(before), recorder->lines.end());
	}

	// Declared before rig, so it exists when the constructor body hands it to the scripts and is
	// destroyed after the rig.
	Ref<EventRecorder> recorder = new EventRecorder();
	Ref<Parameters> parameters = new Parameters();
	PlayerRig rig;
};

bool has(const std::vector<std::wstring>& lines, const std::wstring& line)
{
	return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}

TEST(PlayerStepTest, RollingOntoTheNextBlockLeavesEntersAndUpdatesInOneStep)
{
	StepRig step;
	for (int32_t i = 0; i < 3; ++i)
		step.step();
	std::vector<std::wstring> crossing;
	// The limit turns a crossing that does not happen into a failed comparison with an empty list
	// instead of an endless loop.
	for (int32_t i = 0; i < 120 && crossing.empty(); ++i)
	{
		const std::vector<std::wstring> lines = step.step({ Key::KeyUP });
		if (has(lines, L"eventCollideLeave block0 context player"))
			crossing = lines;
	}
	// Comparing whole vectors checks the order too, and that the step recorded nothing else.
	const std::vector<std::wstring> expected = {
		L"eventCollideLeave block0 context player",
		L"eventCollideEnter block1 context player",
		L"eventCollideUpdate block1 context player",
	};
	EXPECT_EQ(expected, crossing);
	EXPECT_EQ(step.rig.blocks[1], step.rig.player->getCurrentVoxaEntity());
	// The player itself is never faded.
	EXPECT_EQ(0.0f, step.rig.player->getTransparency());
}

TEST(PlayerStepTest, ALastingSideHitIsReportedOnce)
{
	RigDesc desc;
	desc.blocks = 2;
	// With two blocks in the row this one gets index 2, hence block2 below. The quarter turn about
	// X stands it upright across the path along Z.
	desc.extraBlocks.push_back(Transform(Vector4(0.0f, 0.5f, 1.5f, 0.0f), Quaternion::fromAxisAngle(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 3.14159265f / 2.0f)));
	StepRig step(desc);
	const std::wstring hit = L"eventCollide90Enter block2 context player";
	int32_t runs = 0;
	int32_t longest = 0;
	int32_t length = 0;
	for (int32_t i = 0; i < 100; ++i)
	{
		const bool reported = has(step.step({ Key::KeyUP }), hit);
		if (step.rig.controller()->getWallBlock())
		{
			// length is still the count before this step, so a contact lasting four steps sees 0,
			// 1, 2, 3 and must be reported at 0 only.
			EXPECT_EQ(length == 0, reported) << i;
			runs += length == 0 ? 1 : 0;
			longest = std::max(longest, ++length);
		}
		else
		{
			EXPECT_FALSE(reported) << i;
			length = 0;
		}
	}
	EXPECT_GE(runs, 1);
	EXPECT_GE(longest, 10);
	EXPECT_EQ(size_t(runs), size_t(std::count(step.recorder->lines.begin(), step.recorder->lines.end(), hit)));
}

TEST(PlayerStepTest, APausedStepChangesNothing)
{
	StepRig step;
	for (int32_t i = 0; i < 20; ++i)
		step.step({ Key::KeyUP });
	PlayerEntity* player = step.rig.player;
	// An ordinary step sets the transparency to 0, so 0.25 would reveal a step that still wrote
	// it.
	player->setTransparency(0.25f);
	const Vector4 position = step.rig.position();
	VoxaEntity* block = player->getCurrentVoxaEntity();
	const size_t lines = step.recorder->lines.size();
	for (float deltaTime : { 0.0f, 0.0000009f })
	{
		EXPECT_TRUE(step.step({ Key::KeyUP }, deltaTime).empty()) << deltaTime;
		EXPECT_EQ(0.25f, player->getTransparency()) << deltaTime;
		EXPECT_EQ(block, player->getCurrentVoxaEntity()) << deltaTime;
		for (int axis = 0; axis < 3; ++axis)
			EXPECT_EQ(position[axis], step.rig.position()[axis]) << deltaTime;
	}
	EXPECT_EQ(lines, step.recorder->lines.size());
}

TEST(PlayerStepTest, GhostsFadeNearThePlayer)
{
	// Between 0.75 and 1.5 the fade is linear, (1.5 - distance) / 0.75: 0.9 gives 0.8 and 1.125
	// gives 0.5. Outside that range it stays at 1 or 0.
	const struct
	{
		float distance;
		float transparency;
	}
	cases[] = {
		{ 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.75f, 1.0f }, { 0.9f, 0.8f }, { 1.125f, 0.5f }, { 1.5f, 0.0f }, { 4.0f, 0.0f }
	};
	for (const auto& c : cases)
		EXPECT_NEAR(c.transparency, ghostTransparency(c.distance), 1e-6f) << c.distance;

	// A ball without a controller is not shown.
	StepRig step;
	step.rig.player->setController(nullptr);
	step.step();
	EXPECT_EQ(1.0f, step.rig.player->getTransparency());
}

}

namespace game::test
{

// A block's script that restarts the run lets go of the controller the step began with: the step
// goes on without it, and the held keys reach the new controller in that same step.
TEST(PlayerStepTest, ABlockScriptThatRestartsTheRunLeavesTheStepOnTheNewController)
{
	RigDesc desc;
	desc.blocks = 6;
	// armed is cleared before createPlayer, so each block restarts the run once and the next run
	// can roll over it to the following block.
	desc.blockScript = LR"(
function eventCollideEnter(self, context, other)
	if armed then
		armed = false
		context:createPlayer()
	end
end
)";
	desc.registerClasses = [](script::IScriptManager* scriptManager) {
		registerGameContextClass(scriptManager);
		scriptManager->registerClass(new script::AutoScriptClass<VoxaEntity>());
	};
	PlayerRig rig(desc);
	ASSERT_TRUE(rig.player);
	// Every block but the first restarts the run the first time the ball rolls onto it.
	for (uint32_t i = 1; i < rig.blocks.size(); ++i)
	{
		ASSERT_TRUE(rig.blocks[i]->prepareScript());
		rig.blocks[i]->getScriptContext()->setGlobal(L"armed", script::Any(true));
	}

	// One fixed step as the game state runs it, with the game's own player step.
	Ref<Parameters> parameters = new Parameters();
	const auto step = [&] {
		rig.physicsManager->update();
		rig.inputSystem->update();
		world::EntityUpdate update(PlayerRig::DeltaTime);
		for (GameEntity* entity : RefArray<GameEntity>(rig.entities))
			entity->update(&update);
		stepPlayer(rig.context, rig.entities, parameters, rig.player, PlayerRig::DeltaTime);
	};

	korvane::test::LogCapture errors;
	rig.key(Key::KeyUP, true);
	int32_t restarts = 0;
	for (int32_t i = 0; i < 600 && restarts < 3; ++i)
	{
		// Holding a reference keeps the old controller alive through the step, so a new one cannot
		// reuse its address and pass for the same.
		Ref<MoveController> before = rig.controller();
		step();
		MoveController* after = rig.controller();
		ASSERT_TRUE(after);
		if (after == before)
			continue;
		++restarts;
		// Back at the start, and the new controller reads the keys held in this step.
		EXPECT_LT(rig.position().z, 0.5f) << i;
		ASSERT_TRUE(after->getInputState());
		EXPECT_TRUE(after->getInputState()->isHeld(16)) << i;
	}
	EXPECT_EQ(3, restarts);
	EXPECT_TRUE(errors.lines().empty());
	// The run goes on on the new controller.
	const float z = rig.position().z;
	for (int32_t i = 0; i < 30; ++i)
		step();
	EXPECT_GT(rig.position().z, z);
}

}
