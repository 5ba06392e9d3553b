#include <cmath>
#include <map>
#include <string>
#include <vector>
#include "Core/Misc/String.h"
#include "Script/AutoScriptClass.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/PlayerEntity.h"
#include "EventRecorder.h"
#include "PlayerTestSupport.h"

namespace game::test
{


namespace
{

using Key = input::DefaultControlType;

//! Every event of a block, reported to the recorder.
const wchar_t* const c_blockScript = LR"(
function eventInit(self, context)
	recorder:note("eventInit", self, context)
	local name = recorder:nameOf(self)
	if name == "block0" then self:setEventTickRate(0.04) end
	if name == "block2" then self:setTriggerRadius(0.6) end
end
function eventTick(self, context, time) recorder:noteTime("eventTick", self, context, time) end
function eventCollideEnter(self, context, other) recorder:noteOther("eventCollideEnter", self, context, other) end
function eventCollideLeave(self, context, other) recorder:noteOther("eventCollideLeave", self, context, other) end
function eventCollideUpdate(self, context, other, time) recorder:noteOtherTime("eventCollideUpdate", self, context, other, time) end
function eventCollide90Enter(self, context, other, extra) recorder:noteOther("eventCollide90Enter", self, context, other) end
function eventTriggerEnter(self, context, other) recorder:noteOther("eventTriggerEnter", self, context, other) end
function eventTriggerLeave(self, context, other) recorder:noteOther("eventTriggerLeave", self, context, other) end
function eventPlayerLand(self, context, player) recorder:noteOther("eventPlayerLand", self, context, player) end
)";

const wchar_t* const c_playerScript = LR"(
function eventSpawn(self, context) recorder:note("eventSpawn", self, context) end
function eventJump(self, context) recorder:note("eventJump", self, context) end
function eventLand(self, context) recorder:note("eventLand", self, context) end
)";

void registerTestClasses(script::IScriptManager* scriptManager)
{
	// The blocks' and the context's own classes come with the level; these let them reach scripts.
	scriptManager->registerClass(new script::AutoScriptClass<GameContext>());
	scriptManager->registerClass(new script::AutoScriptClass<VoxaEntity>());
	EventRecorder::registerClass(scriptManager);
}

struct RecordedRig
{
	explicit RecordedRig(RigDesc desc = RigDesc())
	:	rig((desc.blockScript = c_blockScript, desc.playerScript = c_playerScript, desc.registerClasses = registerTestClasses, desc))
	{
		rig.setGlobal(L"recorder", recorder);
		for (uint32_t i = 0; i < rig.blocks.size(); ++i)
			recorder->name(rig.blocks[i], L"block" + std::to_wstring(i));
		recorder->name(rig.player, L"player");
		recorder->name(rig.context, L"context");
	}

	Ref<EventRecorder> recorder = new EventRecorder();
	PlayerRig rig;
};

//! Steps a recorded rig one step at a time and keeps the lines of each step apart.
class Stepper
{
public:
	explicit Stepper(RecordedRig& recorded) : m_recorded(recorded) {}

	void step(const std::vector<Key>& held = {})
	{
		m_recorded.rig.releaseAll();
		for (Key key : held)
			m_recorded.rig.key(key, true);
		const size_t before = m_recorded.recorder->lines.size();
		m_recorded.rig.step();
		const auto& lines = m_recorded.recorder->lines;
		steps.emplace_back(lines.begin() + std::ptrdiff_t(before), lines.end());
	}

	void steps_(int32_t count, const std::vector<Key>& held = {})
	{
		for (int32_t i = 0; i < count; ++i)
			step(held);
	}

	//! The lines of the first step that has this line, without its ticks.
	std::vector<std::wstring> stepWith(const std::wstring& line) const
	{
		for (const auto& lines : steps)
		{
			if (std::find(lines.begin(), lines.end(), line) == lines.end())
				continue;
			std::vector<std::wstring> out;
			for (const std::wstring& l : lines)
			{
				if (l.compare(0, 10, L"eventTick ") != 0)
					out.push_back(l);
			}
			return out;
		}
		return {};
	}

	std::vector<std::vector<std::wstring>> steps;

private:
	RecordedRig& m_recorded;
};

}

TEST(ScriptEventsTest, TheEventsOfARunArriveInOrderWithTheirArguments)
{
	RecordedRig recorded;
	PlayerRig& rig = recorded.rig;
	EventRecorder* recorder = recorded.recorder;
	for (GameEntity* entity : rig.entities)
		entity->eventInit(rig.context);
	rig.player->eventSpawn(rig.context);

	// Rest, roll from block 0 to block 3 past the trigger of block 2, jump in place and land.
	Stepper stepper(recorded);
	stepper.steps_(3);
	stepper.steps_(70, { Key::KeyUP });
	stepper.steps_(40);
	stepper.step({ Key::KeySPACE });
	stepper.steps_(60);

	const std::vector<std::wstring> expected = {
		L"eventInit block0 context",
		L"eventInit block1 context",
		L"eventInit block2 context",
		L"eventInit block3 context",
		L"eventInit block4 context",
		L"eventSpawn player context",
		L"eventCollideEnter block0 context player",
		L"eventLand player context",
		L"eventPlayerLand block0 context player",
		L"eventCollideLeave block0 context player",
		L"eventCollideEnter block1 context player",
		L"eventTriggerEnter block2 context player",
		L"eventCollideLeave block1 context player",
		L"eventCollideEnter block2 context player",
		L"eventCollideLeave block2 context player",
		L"eventCollideEnter block3 context player",
		L"eventTriggerLeave block2 context player",
		L"eventCollideLeave block3 context player",
		L"eventJump player context",
		L"eventCollideEnter block3 context player",
		L"eventLand player context",
		L"eventPlayerLand block3 context player",
	};
	EXPECT_EQ(expected, recorder->without({ L"eventCollideUpdate", L"eventTick" }));

	// In the step the ball rolls onto the next block: leave the old, enter the new, update the new.
	const std::vector<std::wstring> crossing = {
		L"eventCollideLeave block0 context player",
		L"eventCollideEnter block1 context player",
		L"eventCollideUpdate block1 context player",
	};
	EXPECT_EQ(crossing, stepper.stepWith(L"eventCollideLeave block0 context player"));
	// Landing: the block's contact first, then the ball's land event, then the block's.
	const std::vector<std::wstring> landing = {
		L"eventCollideEnter block3 context player",
		L"eventCollideUpdate block3 context player",
		L"eventLand player context",
		L"eventPlayerLand block3 context player",
	};
	EXPECT_EQ(landing, stepper.stepWith(L"eventPlayerLand block3 context player"));
	// The jump is reported in the step after the one that started it, once the ball is off the block.
	const std::vector<std::wstring> takeOff = {
		L"eventCollideLeave block3 context player",
		L"eventJump player context",
	};
	EXPECT_EQ(takeOff, stepper.stepWith(L"eventJump player context"));

	// Updates carry the step's time; block 0 ticks every third step with the time gathered.
	int32_t ticks = 0;
	int32_t updates = 0;
	for (size_t i = 0; i < recorder->lines.size(); ++i)
	{
		if (recorder->lines[i].compare(0, 10, L"eventTick ") == 0)
		{
			EXPECT_EQ(L"eventTick block0 context", recorder->lines[i]);
			EXPECT_NEAR(3.0f / 60.0f, recorder->times[i], 1e-5f);
			++ticks;
		}
		else if (recorder->lines[i].compare(0, 19, L"eventCollideUpdate ") == 0)
		{
			EXPECT_NEAR(1.0f / 60.0f, recorder->times[i], 1e-7f);
			++updates;
		}
	}
	EXPECT_EQ(int32_t(stepper.steps.size()) / 3, ticks);
	EXPECT_GT(updates, 100);
}

TEST(ScriptEventsTest, ASideHitIsReportedOnceWhileItLasts)
{
	// A block stood on its side across the row, its face 0.125 before z = 1.5.
	RigDesc desc;
	desc.blocks = 2;
	desc.extraBlocks.push_back(Transform(Vector4(0.0f, 0.5f, 1.5f, 0.0f), Quaternion::fromAxisAngle(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 3.14159265f / 2.0f)));
	RecordedRig recorded(desc);
	PlayerRig& rig = recorded.rig;
	Stepper stepper(recorded);

	// The ball rolls into the wall and keeps pushing; the first touch bounces it off its block for
	// a few steps, then it stays against the wall. Each unbroken run of wall contact is one hit.
	const std::wstring hit = L"eventCollide90Enter block2 context player";
	int32_t runs = 0;
	int32_t longest = 0;
	int32_t length = 0;
	for (int32_t i = 0; i < 100; ++i)
	{
		stepper.step({ Key::KeyUP });
		const std::vector<std::wstring>& lines = stepper.steps.back();
		const bool reported = std::find(lines.begin(), lines.end(), hit) != lines.end();
		if (VoxaEntity* wall = rig.controller()->getWallBlock())
		{
			EXPECT_EQ(rig.blocks[2], wall);
			EXPECT_TRUE(rig.controller()->getMovementState().m_blocked);
			EXPECT_FALSE(rig.controller()->getMovementState().m_onGround);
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
	const auto lines = recorded.recorder->without({});
	EXPECT_EQ(runs, std::count(lines.begin(), lines.end(), hit));
	EXPECT_GE(runs, 1);
	EXPECT_GE(longest, 30);
}

TEST(ScriptEventsTest, AnEntityDestroyedByAnEarlierEventGetsNoneLaterInTheStep)
{
	for (bool destroy : { false, true })
	{
		SCOPED_TRACE(destroy ? "destroyed" : "kept");
		RecordedRig recorded;
		PlayerRig& rig = recorded.rig;
		// Block 1, when the ball comes onto it, widens block 2's trigger over the ball, then
		// destroys block 2 or not; the trigger tests come later in the same step.
		rig.blocks[1]->addReference(L"next", rig.blocks[2]);
		rig.blocks[1]->getScriptContext()->setGlobal(L"destroyNext", script::Any(destroy));
		rig.blocks[1]->getScriptContext()->executeScript(LR"(
local enter = eventCollideEnter
function eventCollideEnter(self, context, other)
	enter(self, context, other)
	local next = self:getReferenceByName("next")
	next:setTriggerRadius(5.0)
	if destroyNext then recorder:destroy(next) end
end
)", false, nullptr);

		Stepper stepper(recorded);
		stepper.steps_(40, { Key::KeyUP });
		const std::vector<std::wstring> step = stepper.stepWith(L"eventCollideEnter block1 context player");
		const bool triggered = std::find(step.begin(), step.end(), L"eventTriggerEnter block2 context player") != step.end();
		EXPECT_EQ(!destroy, triggered);
		const auto lines = recorded.recorder->without({});
		const bool block2Heard = std::any_of(lines.begin(), lines.end(), [](const std::wstring& line) {
			return line.find(L" block2 ") != std::wstring::npos;
		});
		EXPECT_EQ(!destroy, block2Heard);
		EXPECT_EQ(destroy, rig.blocks[2]->isDestroyed());
	}
}

}
