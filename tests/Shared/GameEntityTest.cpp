/*
 * Drives game entities by hand and checks which script events they fire, with what arguments and
 * in what order. The fixture gives scripts a global recorder; their event functions write lines to
 * it, and a test compares those lines with a list. Entities are made through a helper that
 * compiles their script, places them, names them for the recorder and books them for destruction.
 * Further tests cover trigger and collision pairs, events held back when a frame has no script
 * time left, references between entities, script reloading, sounds and rumble. A derived fixture
 * adds a working sound system.
 */
#include <cmath>
#include <functional>
#include "Common/LogCapture.h"
#include "Core/Settings/Settings.h"
#include "Core/Timer/FrameBudget.h"
#include "Framework/Environment.h"
#include "Resource/ResourceHandle.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SoundTestObjects.h"
#include "Sound/SurroundEnvironment.h"
#include "Sound/SurroundFilter.h"
#include "EventRecorder.h"
#include "PlayerTestSupport.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{

//! The least game entity: a transform and nothing to draw.
class TestGameEntity : public GameEntity
{
	KORVANE_RTTI_CLASS;

public:
	TestGameEntity(const resource::ResourceRef<script::IScriptContext>& script, GameEntityResources* resources = nullptr) : GameEntity(script, resources) {}

	// Does nothing, so events reach the script only through the calls a test makes itself.
	void update(const world::EntityUpdate*) override {}
	void setTransform(const Transform& transform) override { m_transform = transform; }
	bool getTransform(Transform& outTransform) const override
	{
		outTransform = m_transform;
		return true;
	}
	Aabb getBoundingBox() const override { return Aabb(); }
	void render(world::WorldContext*, world::WorldRenderView*) override {}

private:
	Transform m_transform;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.test.TestGameEntity", TestGameEntity, GameEntity)

namespace
{

class RecordingRumblePlayer : public input::RumbleEffectPlayer
{
public:
	// Notes only the device and plays nothing. The effect is ignored, so a test learns where an
	// effect went and how often.
	void play(input::RumbleEffect* effect, input::IInputDevice* device) override { played.push_back(device); }

	// Plain pointers that own nothing: the test that adds the devices has to keep them while it
	// compares.
	std::vector<input::IInputDevice*> played;
};

//! Scripts, entities and a game context; the recorder is the global "recorder" of every script.
class GameEntityTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		// The classes are registered before any test creates a script context through the manager.
		registerGameEntityClass(m_scriptManager);
		m_scriptManager->registerClass(new script::AutoScriptClass<TestGameEntity>());
		// The scripts in these tests only pass the context on and call no method on it.
		m_scriptManager->registerClass(new script::AutoScriptClass<GameContext>());
		EventRecorder::registerClass(m_scriptManager);

		description = makeDescription({ 1 });
		saveGame = description->createSaveGame();
		Ref<GameEnvironment> gameEnvironment = new GameEnvironment(description, new DynamicGameData(saveGame, description), nullptr);
		// audioServer is virtual and is called from SetUp, not from a constructor, so the override
		// of a derived fixture runs here. That override also fills m_soundSystem as a side effect.
		environment = new palisar::Environment(new Settings(), nullptr, audioServer(), new TestInputServer(inputSystem, rumblePlayer), nullptr, nullptr,
			nullptr, nullptr, nullptr, nullptr);
		context = new GameContext(environment, gameEnvironment, nullptr, nullptr, nullptr, nullptr, Guid(), {});
		recorder->name(context, L"context");
	}

	void TearDown() override
	{
		// As the level's end does: a script keeps its entity alive until the entity lets go of the script.
		for (GameEntity* made : m_made)
			made->destroy();
		// The context goes after the entities, whose calls were given it, and before the sound
		// system. m_soundSystem stays null unless the sound fixture made one.
		context->destroy();
		if (m_soundSystem)
			m_soundSystem->destroy();
	}

	//! A script context running the text; null for an empty text.
	resource::ResourceRef<script::IScriptContext> script(const std::wstring& text)
	{
		if (text.empty())
			return resource::ResourceRef<script::IScriptContext>();
		// Each call makes a context of its own, so the global functions of one entity's script do
		// not mix with those of another, although they bear the same names.
		Ref<script::IScriptContext> scriptContext = m_scriptManager->createContext();
		// EXPECT is used because the ASSERT macros return without a value and do not compile in a
		// function that returns one.
		EXPECT_TRUE(scriptContext->executeScript(text, false, nullptr));
		// The recorder is set after the text has run, so code at the top level of a script cannot
		// use it; the functions can, as they look it up when called.
		scriptContext->setGlobal(L"recorder", script::Any(recorder.ptr()));
		return resource::ResourceRef<script::IScriptContext>(scriptContext.ptr());
	}

	// An entity with an empty text has no script and serves as a mere partner for others. The name
	// given here is what the recorder writes for the entity in its lines.
	Ref<TestGameEntity> entity(const std::wstring& name, const std::wstring& text, const Vector4& at = Vector4::zero(), GameEntityResources* resources = nullptr)
	{
		Ref<TestGameEntity> created = new TestGameEntity(script(text), resources);
		created->setTransform(Transform(at, Quaternion::identity()));
		recorder->name(created, name);
		m_made.push_back(created);
		return created;
	}

	// Null by default, which gives the environment no audio at all. Overrides run during SetUp,
	// before the environment and context exist.
	virtual palisar::IAudioServer* audioServer() { return nullptr; }

	Ref<script::ScriptManagerLua> m_scriptManager = new script::ScriptManagerLua();
	Ref<EventRecorder> recorder = new EventRecorder();
	//! Every entity made, destroyed at the end.
	RefArray<GameEntity> m_made;
	Ref<input::InputSystem> inputSystem = new input::InputSystem();
	Ref<RecordingRumblePlayer> rumblePlayer = new RecordingRumblePlayer();
	Ref<sound::SoundSystem> m_soundSystem;
	Ref<StaticGameInfo> description;
	Ref<SaveGameData> saveGame;
	Ref<palisar::Environment> environment;
	Ref<GameContext> context;
};

// Defines all eleven events, each passing its arguments to the recorder. The switch event and the
// extra argument of the side hit are written as plain text, so those lines do not say which entity
// they belong to.
const wchar_t* const c_everyEvent = LR"(
function eventInit(self, context) recorder:note("eventInit", self, context) end
function eventTick(self, context, time) recorder:noteTime("eventTick", self, context, time) end
function eventCollideEnter(self, context, other) recorder:noteOther("eventCollideEnter", self, context, other) end
function eventCollideLeave(self, context, other) recorder:noteOther("eventCollideLeave", self, context, other) end
function eventCollideUpdate(self, context, other, time) recorder:noteOtherTime("eventCollideUpdate", self, context, other, time) end
function eventTriggerEnter(self, context, other) recorder:noteOther("eventTriggerEnter", self, context, other) end
function eventTriggerLeave(self, context, other) recorder:noteOther("eventTriggerLeave", self, context, other) end
function eventPixelated(self, context) recorder:note("eventPixelated", self, context) end
function eventDestroy(self, context) recorder:note("eventDestroy", self, context) end
function eventToggleSwitch(self, context) recorder:noteText("eventToggleSwitch " .. tostring(self:isSwitchedOn())) end
function eventCollide90Enter(self, context, other, extra) recorder:noteOther("eventCollide90Enter", self, context, other); recorder:noteText("extra " .. tostring(extra)) end
)";

}

TEST_F(GameEntityTest, TheEventMaskListsTheEventsTheScriptDefines)
{
	Ref<TestGameEntity> all = entity(L"all", c_everyEvent);
	EXPECT_TRUE(all->prepareScript());
	// Eleven events give eleven set bits: 2 to the power 11 less 1 is 2047, or 0x7FF.
	EXPECT_EQ(0x7FF, all->getEventMask());

	// The global value is not an event and must not add a bit to the mask.
	Ref<TestGameEntity> some = entity(L"some", L"function eventTick() end\nfunction eventCollideLeave() end\nvalue = 1");
	EXPECT_TRUE(some->prepareScript());
	EXPECT_EQ(GameEntity::EvTick | GameEntity::EvCollideLeave, some->getEventMask());

	// Without a script nothing is prepared and every event does nothing.
	Ref<TestGameEntity> none = entity(L"none", L"");
	EXPECT_FALSE(none->prepareScript());
	// In -1 every bit is set, so testing it for a single event would succeed. The result of
	// prepareScript tells whether there is a script at all.
	EXPECT_EQ(-1, none->getEventMask());
	none->eventInit(context);
	none->setEventTickRate(0.1f);
	none->eventTick(context, 1.0f);
	none->eventCollideEnter(context, all);
	EXPECT_FALSE(none->isCollidingWith(all));
	EXPECT_TRUE(recorder->lines.empty());
}

TEST_F(GameEntityTest, TheTickFiresWithTheWholeGatheredTime)
{
	Ref<TestGameEntity> ticking = entity(L"ticking", c_everyEvent);
	// No rate has been set yet, and until then no tick is fired.
	ticking->eventTick(context, 0.2f);
	EXPECT_TRUE(recorder->lines.empty());

	ticking->setEventTickRate(0.5f);
	for (int32_t i = 0; i < 6; ++i)
		ticking->eventTick(context, 0.2f);
	// The third update reaches 0.6 and restarts at 0; so does the sixth.
	ASSERT_EQ(2u, recorder->lines.size());
	EXPECT_EQ(L"eventTick ticking context", recorder->lines[0]);
	// The event is given the full 0.6 and not the rate of 0.5. The 0.1 beyond the rate is not
	// carried into the next round.
	EXPECT_NEAR(0.6f, recorder->times[0], 1e-6f);
	EXPECT_NEAR(0.6f, recorder->times[1], 1e-6f);

	// A rate of 0 turns ticking off: ten updates, 2 seconds in all, add no line.
	ticking->setEventTickRate(0.0f);
	for (int32_t i = 0; i < 10; ++i)
		ticking->eventTick(context, 0.2f);
	EXPECT_EQ(2u, recorder->lines.size());
}

TEST_F(GameEntityTest, ATriggerEntersOnceAndLeavesOnce)
{
	Ref<TestGameEntity> trigger = entity(L"trigger", c_everyEvent);
	Ref<TestGameEntity> ball = entity(L"ball", L"");
	trigger->setTriggerRadius(1.0f);

	// The trigger's centre is 0.25 above its origin.
	const float zs[] = { 0.9f, 0.5f, 0.95f, 1.05f, 2.0f, 0.9f };
	// At y 0.25 the ball is level with the centre, so its distance is simply z. Against the radius
	// of 1, 0.9 enters, 0.5 and 0.95 stay inside, 1.05 leaves, 2.0 stays outside and the last 0.9
	// enters again: six updates, three events.
	for (float z : zs)
	{
		ball->setTransform(Transform(Vector4(0.0f, 0.25f, z, 0.0f), Quaternion::identity()));
		trigger->updateTriggers(context, ball);
	}
	const std::vector<std::wstring> expected = {
		L"eventTriggerEnter trigger context ball",
		L"eventTriggerLeave trigger context ball",
		L"eventTriggerEnter trigger context ball",
	};
	EXPECT_EQ(expected, recorder->lines);

	// Turned upside down, the centre is 0.25 below the origin.
	Ref<TestGameEntity> flipped = entity(L"flipped", c_everyEvent);
	flipped->setTransform(Transform(Vector4::zero(), Quaternion::fromAxisAngle(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 3.14159265f)));
	flipped->setTriggerRadius(0.3f);
	// The distance to the turned centre is 0.2, inside the radius of 0.3. If the offset ignored
	// the rotation, the centre would be at y 0.25 and the distance about 0.54, so no event would
	// come.
	ball->setTransform(Transform(Vector4(0.0f, -0.25f, 0.2f, 0.0f), Quaternion::identity()));
	flipped->updateTriggers(context, ball);
	EXPECT_EQ(L"eventTriggerEnter flipped context ball", recorder->lines.back());

	// A radius of 0 turns the trigger off.
	flipped->setTriggerRadius(0.0f);
	// At this distance a working trigger would tell the ball's leave. With the radius at 0 not
	// even that is sent for an entity still inside.
	ball->setTransform(Transform(Vector4(0.0f, 0.0f, 5.0f, 0.0f), Quaternion::identity()));
	const size_t count = recorder->lines.size();
	flipped->updateTriggers(context, ball);
	EXPECT_EQ(count, recorder->lines.size());
}

TEST_F(GameEntityTest, WithoutTriggerLeaveAnEnteredEntityStaysInsideUntilReset)
{
	Ref<TestGameEntity> trigger = entity(L"trigger", L"function eventTriggerEnter(self, context, other) recorder:noteOther('enter', self, context, other) end");
	Ref<TestGameEntity> ball = entity(L"ball", L"");
	trigger->setTriggerRadius(1.0f);
	// The ball goes in, far out and in again. As the script has no leave event, the pair is not
	// ended at 3.0 and the return at 0.5 is no new enter.
	for (float z : { 0.5f, 3.0f, 0.5f })
	{
		ball->setTransform(Transform(Vector4(0.0f, 0.25f, z, 0.0f), Quaternion::identity()));
		trigger->updateTriggers(context, ball);
	}
	EXPECT_EQ(1u, recorder->lines.size());

	// Reset forgets who is inside, so the same position counts as an enter again. The radius is
	// set once more so the check does not depend on reset keeping it.
	trigger->reset();
	trigger->setTriggerRadius(1.0f);
	trigger->updateTriggers(context, ball);
	EXPECT_EQ(2u, recorder->lines.size());
}

TEST_F(GameEntityTest, CollisionPartnersFollowTheEnterAndLeaveEvents)
{
	Ref<TestGameEntity> block = entity(L"block", c_everyEvent);
	Ref<TestGameEntity> ball = entity(L"ball", L"");

	// A leave or update for an entity that never entered fires nothing.
	block->eventCollideLeave(context, ball);
	block->eventCollideUpdate(context, ball, 0.1f);
	EXPECT_TRUE(recorder->lines.empty());

	// The enter opens the pair that the update and the leave below depend on.
	block->eventCollideEnter(context, ball);
	EXPECT_TRUE(block->isCollidingWith(ball));
	block->eventCollideUpdate(context, ball, 0.1f);
	block->eventCollide90Enter(context, ball, 0.1f);
	block->eventCollideLeave(context, ball);
	EXPECT_FALSE(block->isCollidingWith(ball));
	EXPECT_FALSE(block->isCollidingWith(nullptr));
	const std::vector<std::wstring> expected = {
		L"eventCollideEnter block context ball",
		L"eventCollideUpdate block context ball",
		L"eventCollide90Enter block context ball",
		// The side hit's delta time does not reach the script.
		L"extra nil",
		L"eventCollideLeave block context ball",
	};
	EXPECT_EQ(expected, recorder->lines);
	// The recorder's times run in step with its lines, so index 1 belongs to the update, the
	// second line.
	EXPECT_NEAR(0.1f, recorder->times[1], 1e-7f);

	// Partners are kept only when the script has eventCollideEnter.
	Ref<TestGameEntity> deaf = entity(L"deaf", L"function eventCollideLeave(self, context, other) recorder:note('leave', self, context) end");
	// This script has no enter event, so no pair is opened. The leave that follows finds none and
	// stays silent, although the script does define a function for it.
	deaf->eventCollideEnter(context, ball);
	EXPECT_FALSE(deaf->isCollidingWith(ball));
	deaf->eventCollideLeave(context, ball);
	EXPECT_EQ(expected.size(), recorder->lines.size());
}

// Inside a frame whose script time is spent every call is refused and runs nothing: the pair it
// belongs to stays as it was, and what waits is told once calls run again, in order.
TEST_F(GameEntityTest, ACallRefusedByASpentFrameChangesNothingOfItsPair)
{
	Ref<TestGameEntity> trigger = entity(L"trigger", c_everyEvent);
	Ref<TestGameEntity> block = entity(L"block", c_everyEvent);
	Ref<TestGameEntity> ball = entity(L"ball", L"");
	trigger->setTriggerRadius(1.0f);
	const auto place = [&](float z) { ball->setTransform(Transform(Vector4(0.0f, 0.25f, z, 0.0f), Quaternion::identity())); };
	const auto spent = [&](const std::function<void()>& calls) {
		// The frame's budget of 0 seconds counts as spent from the start. It applies while this
		// object lives, so calls run again as soon as the lambda returns.
		const FrameBudget::Frame frame(0.0);
		calls();
	};

	// The ball rolls through the trigger and over the block in frames without script time.
	place(0.5f);
	// Both enters are refused and wait; the update is refused and dropped, as it means nothing
	// later.
	spent([&] {
		trigger->updateTriggers(context, ball);
		block->eventCollideEnter(context, ball);
		block->eventCollideUpdate(context, ball, 0.1f);
	});
	// A pair opens only once the script has been told of the enter, so a waiting enter does not
	// count as touching.
	EXPECT_FALSE(block->isCollidingWith(ball));
	// The ball is gone before its enters were told. The leaves have to queue up behind them, or
	// the script would see a leave with no enter.
	place(3.0f);
	spent([&] {
		trigger->updateTriggers(context, ball);
		block->eventCollideLeave(context, ball);
	});
	EXPECT_TRUE(recorder->lines.empty());
	// Told late, each enter before its leave; the update that came before the enter is not.
	trigger->deliverWaitingEvents(context);
	// Each entity keeps its own waiting events. That is why the expected list has both trigger
	// events before both block events, although the enters happened in the same frame.
	block->deliverWaitingEvents(context);
	std::vector<std::wstring> expected = {
		L"eventTriggerEnter trigger context ball",
		L"eventTriggerLeave trigger context ball",
		L"eventCollideEnter block context ball",
		L"eventCollideLeave block context ball",
	};
	EXPECT_EQ(expected, recorder->lines);
	EXPECT_FALSE(block->isCollidingWith(ball));
	// The ball is still outside and the queues are empty, so a second round of calls must add
	// nothing.
	trigger->updateTriggers(context, ball);
	trigger->deliverWaitingEvents(context);
	block->deliverWaitingEvents(context);
	EXPECT_EQ(expected.size(), recorder->lines.size());

	// An enter refused while the ball stays is told at the next step, and the pair goes on from there.
	recorder->lines.clear();
	spent([&] { block->eventCollideEnter(context, ball); });
	// The repeated enter tells the one that was waiting, and tells it once rather than twice.
	block->eventCollideEnter(context, ball);
	block->eventCollideUpdate(context, ball, 0.1f);
	EXPECT_TRUE(block->isCollidingWith(ball));
	// A refused leave keeps the pair touching, and no update reaches it before the leave is told.
	spent([&] { block->eventCollideLeave(context, ball); });
	EXPECT_TRUE(block->isCollidingWith(ball));
	// The pair still counts as touching, yet its leave is already waiting, so this update is
	// swallowed. The expected list holds just the one update from before.
	block->eventCollideUpdate(context, ball, 0.1f);
	block->deliverWaitingEvents(context);
	EXPECT_FALSE(block->isCollidingWith(ball));
	expected = {
		L"eventCollideEnter block context ball",
		L"eventCollideUpdate block context ball",
		L"eventCollideLeave block context ball",
	};
	EXPECT_EQ(expected, recorder->lines);

	// Back on the block before the refused leave was told: neither the leave nor a second enter is.
	recorder->lines.clear();
	block->eventCollideEnter(context, ball);
	spent([&] { block->eventCollideLeave(context, ball); });
	// Coming back cancels the waiting leave. For the script the contact never broke, so it hears
	// only the first enter.
	block->eventCollideEnter(context, ball);
	block->deliverWaitingEvents(context);
	EXPECT_TRUE(block->isCollidingWith(ball));
	EXPECT_EQ(std::vector<std::wstring>{ L"eventCollideEnter block context ball" }, recorder->lines);
}

// A tick the frame refused keeps its gathered time for the next one.
TEST_F(GameEntityTest, ARefusedTickKeepsItsTime)
{
	Ref<TestGameEntity> ticking = entity(L"ticking", c_everyEvent);
	ticking->setEventTickRate(0.5f);
	{
		const FrameBudget::Frame spent(0.0);
		// 0.4 stays below the rate of 0.5. The next update brings 0.6 and the tick is due, but the
		// frame refuses it and the time is kept.
		ticking->eventTick(context, 0.4f);
		ticking->eventTick(context, 0.2f);
	}
	EXPECT_TRUE(recorder->lines.empty());
	ticking->eventTick(context, 0.2f);
	ASSERT_EQ(1u, recorder->lines.size());
	// The refused 0.6 and the new 0.2 arrive together as 0.8. Clearing the time on refusal would
	// have left 0.2, too little to fire.
	EXPECT_NEAR(0.8f, recorder->times[0], 1e-6f);
}

TEST_F(GameEntityTest, ReferencesByIndexAndByName)
{
	// tostring turns a nil result into the text "nil", so failed lookups show up as lines and do
	// not stop the function.
	Ref<TestGameEntity> owner = entity(L"owner", LR"(
function check(self, context)
	recorder:noteText("count " .. self:getReferenceCount())
	recorder:noteText("below " .. tostring(self:getReference(-1)))
	recorder:noteText("past " .. tostring(self:getReference(self:getReferenceCount())))
	recorder:note("byName", self:getReferenceByName("door"), context)
	recorder:noteText("missing " .. tostring(self:getReferenceByName("window")))
	recorder:noteText("colliding " .. tostring(self:isCollidingWith(self:getReference(0))))
	recorder:noteText("distance " .. self:getDistanceToEntity(self:getReference(1)))
end
)");
	Ref<TestGameEntity> first = entity(L"first", L"", Vector4(3.0f, 4.0f, 0.0f, 0.0f));
	Ref<TestGameEntity> second = entity(L"second", L"", Vector4(0.0f, 0.0f, 5.0f, 0.0f));
	// The same name is used twice. Both references count and keep their own index, while a lookup
	// by name finds the one added last.
	owner->addReference(L"door", first);
	owner->addReference(L"door", second);
	EXPECT_EQ(2, owner->getReferenceCount());
	EXPECT_EQ(nullptr, owner->getReference(-1));
	// Valid indices run from 0 to the count less 1; with two references, 2 is the first one past
	// the end and gives null.
	EXPECT_EQ(nullptr, owner->getReference(2));
	EXPECT_EQ(second.ptr(), owner->getReferenceByName(L"door"));

	// check is no event, so no event call prepares the script for it. The test prepares it first
	// and then calls the function on the script context directly.
	ASSERT_TRUE(owner->prepareScript());
	const script::Any argv[] = { script::Any(static_cast<Object*>(owner.ptr())), script::Any(static_cast<Object*>(context.ptr())) };
	owner->getScriptContext()->executeFunction(L"check", 2, argv);
	const std::vector<std::wstring> expected = {
		L"count 2",
		L"below nil",
		L"past nil",
		L"byName second context",
		L"missing nil",
		L"colliding false",
		L"distance 5",
	};
	EXPECT_EQ(expected, recorder->lines);
}

// References live outside the scripts' memory limit: a script cannot grow them without bound.
TEST_F(GameEntityTest, ReferencesAddedByScriptsAreBounded)
{
	Ref<TestGameEntity> owner = entity(L"owner", LR"(
function long(self)
	self:addReference(string.rep("n", 1000000), self)
end
function many(self)
	for i = 1, 3000 do self:addReference("R" .. i, self) end
end
)");
	ASSERT_TRUE(owner->prepareScript());
	korvane::test::LogCapture warnings(log::warning);
	const script::Any argument(static_cast<Object*>(owner.ptr()));
	owner->getScriptContext()->executeFunction(L"long", 1, &argument);
	// The name of a million characters is refused outright, not stored in a shortened form.
	EXPECT_EQ(0, owner->getReferenceCount());
	owner->getScriptContext()->executeFunction(L"many", 1, &argument);
	EXPECT_EQ(1024, owner->getReferenceCount());
	// References are taken in order until 1024 are kept, so R1024 is the last to get in and R1025
	// the first to be refused.
	EXPECT_EQ(owner.ptr(), owner->getReferenceByName(L"R1024"));
	EXPECT_EQ(nullptr, owner->getReferenceByName(L"R1025"));
	const std::vector<std::wstring> lines = warnings.lines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(0u, lines[0].find(L"Script reference \"nnnn")) << lines[0];
	EXPECT_NE(std::wstring::npos, lines[0].find(L"refused; names have at most 256 characters and an entity keeps 1024")) << lines[0];
	// Native code is not bound by it.
	owner->addReference(L"native", owner);
	EXPECT_EQ(1025, owner->getReferenceCount());
	// The entity holds itself through them until its level is torn down.
	owner->destroy();
	// Destroying empties the list and the lookup by name together. This is what breaks the circle
	// of an entity that refers to itself.
	EXPECT_EQ(0, owner->getReferenceCount());
	EXPECT_EQ(nullptr, owner->getReferenceByName(L"native"));
}

TEST_F(GameEntityTest, AnUnlistedMethodRunsTheEntitysOwnScriptFunction)
{
	Ref<TestGameEntity> caller = entity(L"caller", LR"(
function eventInit(self, context)
	local door = self:getReferenceByName("door")
	recorder:noteText("opened " .. tostring(door:open(context, 3)))
	recorder:noteText("silent " .. tostring(self:getReferenceByName("wall"):open(context, 3)))
end
)");
	Ref<TestGameEntity> door = entity(L"door", LR"(
function open(self, context, amount)
	recorder:note("open", self, context)
	return amount * 2
end
)");
	Ref<TestGameEntity> wall = entity(L"wall", L"");
	caller->addReference(L"door", door);
	caller->addReference(L"wall", wall);
	// The caller's script calls open on the door, which is no native method, so the call goes to
	// the function in the door's own script with the door as self. That function notes its line
	// first and then returns 3 * 2 = 6. The wall has no script, and the same call gives nil
	// instead of an error.
	caller->eventInit(context);
	const std::vector<std::wstring> expected = {
		L"open door context",
		L"opened 6",
		L"silent nil",
	};
	EXPECT_EQ(expected, recorder->lines);
}

TEST_F(GameEntityTest, TheToggleFlipsTheSwitchBeforeItsEvent)
{
	Ref<TestGameEntity> lamp = entity(L"lamp", c_everyEvent);
	// A new entity starts switched on, so the first toggle reports false.
	EXPECT_TRUE(lamp->isSwitchedOn());
	lamp->toggleSwitch(context);
	lamp->toggleSwitch(context);
	const std::vector<std::wstring> expected = { L"eventToggleSwitch false", L"eventToggleSwitch true" };
	EXPECT_EQ(expected, recorder->lines);

	Ref<TestGameEntity> quiet = entity(L"quiet", L"");
	// The switch is the entity's own state and flips even when no script is there to hear of it.
	quiet->toggleSwitch(context);
	EXPECT_FALSE(quiet->isSwitchedOn());
}

TEST_F(GameEntityTest, PixelatedAndDestroyEventsReachTheScript)
{
	Ref<TestGameEntity> block = entity(L"block", c_everyEvent);
	block->eventPixelated(context);
	// This only tells the script; the entity itself is not destroyed by it and is still torn down
	// by the fixture.
	block->eventDestroy(context);
	const std::vector<std::wstring> expected = { L"eventPixelated block context", L"eventDestroy block context" };
	EXPECT_EQ(expected, recorder->lines);
}

TEST_F(GameEntityTest, AReloadedScriptIsPreparedAgain)
{
	// The entity refers to its script through a handle, so the test can exchange the script behind
	// it while the entity lives. The entity is therefore made here and not by the fixture's
	// helper, which wraps a script directly.
	Ref<resource::ResourceHandle> handle = new resource::ResourceHandle(script::IScriptContext::getClassTypeInfo());
	handle->replace(script(L"function eventInit(self, context) recorder:noteText('first') end").get());
	resource::ResourceRef<script::IScriptContext> reference;
	reference.setHandle(handle);
	Ref<TestGameEntity> block = new TestGameEntity(reference);
	m_made.push_back(block);
	// Asking for the mask is enough to prepare the script; no event or prepareScript call came
	// before.
	EXPECT_EQ(GameEntity::EvInit, block->getEventMask());
	block->eventInit(context);

	// The new script adds a tick function. The next event notices the exchange, looks the events
	// up again and runs the new eventInit, so neither the old function nor the old mask survives.
	handle->replace(script(L"function eventInit(self, context) recorder:noteText('second') end\nfunction eventTick() end").get());
	block->eventInit(context);
	EXPECT_EQ(GameEntity::EvInit | GameEntity::EvTick, block->getEventMask());
	const std::vector<std::wstring> expected = { L"first", L"second" };
	EXPECT_EQ(expected, recorder->lines);
}

// Events looked up in a spent frame, after a call of the same script was refused there, are known:
// an enter that frame refuses waits for the next step as any other.
TEST_F(GameEntityTest, EventsLookedUpInASpentFrameKeepWhatItRefused)
{
	Ref<resource::ResourceHandle> handle = new resource::ResourceHandle(script::IScriptContext::getClassTypeInfo());
	handle->replace(script(c_everyEvent).get());
	resource::ResourceRef<script::IScriptContext> reference;
	reference.setHandle(handle);
	// Entities made here share one script context through the same handle, unlike those of the
	// fixture's helper, which get one each.
	const auto made = [&](const std::wstring& name) {
		Ref<TestGameEntity> created = new TestGameEntity(reference);
		recorder->name(created, name);
		m_made.push_back(created);
		return created;
	};
	Ref<TestGameEntity> first = made(L"first");
	Ref<TestGameEntity> ball = entity(L"ball", L"");
	Ref<TestGameEntity> second;
	{
		const FrameBudget::Frame frame(0.0);
		// This refused call comes first on purpose: the second entity looks up its events in the
		// same script right after it.
		first->eventInit(context);
		second = made(L"second");
		// The lookup happens inside the spent frame. If it were refused like a call, the entity
		// would seem to have no enter event, and the enter would be lost instead of waiting.
		second->eventCollideEnter(context, ball);
	}
	EXPECT_EQ(first->getEventMask(), second->getEventMask());
	EXPECT_TRUE(recorder->lines.empty());
	second->deliverWaitingEvents(context);
	EXPECT_EQ(std::vector<std::wstring>{ L"eventCollideEnter second context ball" }, recorder->lines);
	EXPECT_TRUE(second->isCollidingWith(ball));
}

TEST_F(GameEntityTest, ADestroyedEntitySendsAndReceivesNoEvents)
{
	Ref<TestGameEntity> block = entity(L"block", c_everyEvent);
	Ref<TestGameEntity> ball = entity(L"ball", c_everyEvent);
	block->setTriggerRadius(5.0f);
	block->eventCollideEnter(context, ball);
	// The pair with the block is open at this point. Destroying the ball sends no eventDestroy,
	// although its script has one, as the single expected line at the end shows.
	ball->destroy();
	EXPECT_TRUE(ball->isDestroyed());
	EXPECT_FALSE(ball->prepareScript());

	// Nothing reaches the destroyed entity, and no script is handed it.
	ball->eventInit(context);
	ball->eventCollideEnter(context, block);
	block->eventCollideUpdate(context, ball, 0.1f);
	// The ball at the origin is well within the radius of 5, so only its being destroyed keeps the
	// trigger silent.
	block->updateTriggers(context, ball);
	block->eventCollide90Enter(context, ball, 0.1f);
	// The partner is forgotten without a call.
	block->eventCollideLeave(context, ball);
	// The pair is removed all the same, so the block does not go on touching something that no
	// longer exists.
	EXPECT_FALSE(block->isCollidingWith(ball));
	EXPECT_EQ(std::vector<std::wstring>{ L"eventCollideEnter block context ball" }, recorder->lines);
}

namespace
{

//! With a sound system over a capturing driver and a surround environment.
class GameEntitySoundTest : public GameEntityTest
{
protected:
	palisar::IAudioServer* audioServer() override
	{
		// The parts are kept in the fixture so that they outlast this call. TearDown destroys the
		// sound system after the context.
		m_driver = new sound::test::CaptureDriver();
		m_soundSystem = new sound::SoundSystem(m_driver);
		sound::SoundSystemCreateDesc desc = testSoundDesc(4);
		EXPECT_TRUE(m_soundSystem->create(desc));
		m_surround = new sound::SurroundEnvironment(10.0f, 1.0f, false);
		return new TestAudioServer(m_soundSystem, m_surround);
	}

	Ref<GameEntityResources> resources()
	{
		Ref<GameEntityResources> tables = new GameEntityResources();
		// 441000 samples make the sound long enough to be still playing when a test looks at its
		// channel.
		tables->m_sounds[L"Hit"] = resource::ResourceRef<sound::Sound>(sound::test::makeConstantSound(44100, 1, 44100 * 10, 0.5f).ptr());
		return tables;
	}

	Ref<sound::test::CaptureDriver> m_driver;
	Ref<sound::SurroundEnvironment> m_surround;
};

}

TEST_F(GameEntitySoundTest, PlaySoundPicksAChannelAtTheSavedVolume)
{
	Ref<TestGameEntity> block = entity(L"block", L"", Vector4(1.0f, 2.0f, 3.0f, 0.0f), resources());
	// The volume is changed after the context was built and still takes effect, as it is read when
	// a sound is played.
	saveGame->m_soundFxVolume = 0.8f;

	// The last argument asks for surround sound: true gives the channel a filter placed at the
	// entity, false, as used further down, leaves it without one.
	Ref<sound::SoundChannel> channel = block->playSound(context, L"Hit", 1, true);
	ASSERT_TRUE(channel);
	EXPECT_TRUE(channel->isPlaying());
	EXPECT_FLOAT_EQ(0.8f, channel->getVolume());
	sound::SurroundFilter* filter = dynamic_cast<sound::SurroundFilter*>(channel->getFilter());
	ASSERT_TRUE(filter);
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 1.0f), filter->getSpeakerPosition());
	EXPECT_TRUE(block->getSound(context, L"Hit"));

	// A temporary volume applies while its time runs; the result stays within [0, 1].
	context->setGlobalTempVolume(0.5f, 1.0f, 0.0f);
	channel = block->playSound(context, L"Hit", 1, false);
	ASSERT_TRUE(channel);
	// The saved volume and the temporary factor are multiplied: 0.8 * 0.5 = 0.4.
	EXPECT_FLOAT_EQ(0.4f, channel->getVolume());
	EXPECT_EQ(nullptr, channel->getFilter());
	context->setGlobalTempVolume(3.0f, 1.0f, 0.0f);
	// 0.8 * 3 = 2.4 is limited to 1.
	EXPECT_FLOAT_EQ(1.0f, block->playSound(context, L"Hit", 1, false)->getVolume());
}

TEST_F(GameEntitySoundTest, AMissingSoundIsNilToTheScriptWithADebugLine)
{
	// A missing sound must give nil and let the function run on, so the later lines about the
	// channel also show that no script error was raised.
	Ref<TestGameEntity> block = entity(L"block", LR"(
function eventInit(self, context)
	recorder:noteText("missing " .. tostring(self:playSound(context, "Nowhere", 1, false)))
	local channel = self:playSound(context, "Hit", 1, false)
	channel:setVolume(2.0)
	recorder:noteText("playing " .. tostring(channel:isPlaying()))
	channel:stop()
	recorder:noteText("stopped " .. tostring(channel:isPlaying()))
end
)", Vector4::zero(), resources());
	// The capture has to be open before the event runs, since the debug line is written during the
	// call.
	LogCapture debug(log::debug);
	block->eventInit(context);
	const std::vector<std::wstring> expected = { L"missing nil", L"playing true", L"stopped false" };
	EXPECT_EQ(expected, recorder->lines);
	const std::vector<std::wstring> lines = debug.lines();
	EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), L"Failed get sound resource for: Nowhere"));
	EXPECT_FALSE(block->getSound(context, L"Nowhere"));
}

TEST_F(GameEntityTest, WithoutSoundSystemOrResourcesThereIsNoSound)
{
	Ref<GameEntityResources> tables = new GameEntityResources();
	tables->m_sounds[L"Hit"] = resource::ResourceRef<sound::Sound>(sound::test::makeConstantSound(44100, 1, 100, 0.5f).ptr());
	Ref<TestGameEntity> withTables = entity(L"tables", L"", Vector4::zero(), tables);
	Ref<TestGameEntity> without = entity(L"without", L"");
	// Here the sound is in the table but the environment has no audio server. The last check is
	// made on an entity without any tables.
	EXPECT_FALSE(withTables->playSound(context, L"Hit", 1, false));
	EXPECT_FALSE(withTables->getSound(context, L"Hit"));
	EXPECT_FALSE(without->playSound(context, L"Hit", 1, false));
}

TEST_F(GameEntityTest, RumblePlaysOnEveryDeviceThatCanWhenTheOptionsAllowIt)
{
	Ref<ScriptedDriver> driver = new ScriptedDriver();
	Ref<ScriptedDevice> pad = new ScriptedDevice(input::CategoryJoystick, true);
	Ref<ScriptedDevice> keyboard = new ScriptedDevice(input::CategoryKeyboard, false);
	// The keyboard cannot rumble and stands first, so a loop that stopped at the first unable
	// device would miss the pad.
	driver->devices.push_back(keyboard);
	driver->devices.push_back(pad);
	// Both devices are in the driver before it is added, so the input system can find them
	// whenever it asks.
	inputSystem->addDriver(driver);

	Ref<GameEntityResources> tables = new GameEntityResources();
	tables->m_rumbles[L"Shake"] = resource::ResourceRef<input::RumbleEffect>(new input::RumbleEffect());
	Ref<TestGameEntity> block = entity(L"block", L"", Vector4::zero(), tables);

	// An unknown name is passed over quietly and reaches no device.
	block->playRumble(context, L"Missing");
	EXPECT_TRUE(rumblePlayer->played.empty());
	block->playRumble(context, L"Shake");
	EXPECT_EQ(std::vector<input::IInputDevice*>{ pad.ptr() }, rumblePlayer->played);

	// The option is read at each call, so switching it off works at once and the count stays at
	// the one play from before.
	saveGame->m_rumbleEnabled = false;
	block->playRumble(context, L"Shake");
	EXPECT_EQ(1u, rumblePlayer->played.size());
}

}
