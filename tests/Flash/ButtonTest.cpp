/*
 * Builds small SWF movies tag by tag, plays them, and checks how buttons react to the pointer and
 * to keys, what they draw, how far their bounds reach and what scripts can see of them. The
 * helpers produce shapes, button records and action code; movieOfFrames() joins the tags into a
 * movie and PlayedMovie runs it. Input is posted to the player first, and step() then returns the
 * lines traced while that input was handled. Checks therefore keep to one order: post, step, look
 * at the state, and call renderFrame() before looking at draw calls.
 */
#include <gtest/gtest.h>

#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/NativeMethodBinder.h"
#include "Flash/Action/Classes/AsButton.h"
#include "Flash/FlashButtonInstance.h"
#include "Flash/FlashMovieRenderer.h"
#include "MoviePlayerSupport.h"
#include "SwfButtonWriter.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

// One shape per state, so the id of a draw call tells which state's layer was drawn. The hit shape
// only marks the sensitive area and must never turn up among the draws.
constexpr uint16_t c_upShape = 1;
constexpr uint16_t c_overShape = 2;
constexpr uint16_t c_downShape = 3;
constexpr uint16_t c_hitShape = 4;
constexpr uint16_t c_buttonId = 10;

// The four state shapes, each 2000 twips square; the over layer sits 100 twips to the right.
std::vector<Bytes> stateShapes()
{
	return {
		rectangleShape(c_upShape, 0, 0, 2000, 2000, Color{ 255, 0, 0 }),
		rectangleShape(c_overShape, 0, 0, 2000, 2000, Color{ 0, 255, 0 }),
		rectangleShape(c_downShape, 0, 0, 2000, 2000, Color{ 0, 0, 255 }),
		rectangleShape(c_hitShape, 0, 0, 2000, 2000, Color{ 255, 255, 255 }),
	};
}

std::vector<ButtonRecord> stateRecords()
{
	ButtonRecord up{ BsUp, c_upShape, 1 };
	ButtonRecord over{ BsOver, c_overShape, 2 };
	// Added to the button's own 1000, this gives the 1100 that the state test expects while the
	// over shape is shown.
	over.matrix.translateX = 100;
	// A layer's colour transform is not drawn: half alpha here must not reach the renderer.
	over.cxform.hasMult = true;
	over.cxform.mult[3] = 128;
	ButtonRecord down{ BsDown, c_downShape, 3 };
	ButtonRecord hit{ BsHitTest, c_hitShape, 4 };
	return { up, over, down, hit };
}

Bytes traceCode(const std::string& text)
{
	return code(traced(text));
}

// frame 0: a handler member on the instance for each of the five handler names, tracing its name.
Asm handlersOn(const std::string& target)
{
	Asm a;
	for (const char* handler : { "onRollOver", "onRollOut", "onPress", "onRelease", "onReleaseOutside" })
	{
		// SetMember takes value, name and object from the top of the stack down, so the object
		// goes on first. A function defined without a name is left on the stack and becomes the
		// value. The target is looked up as a variable when the frame runs, so it has to resolve
		// by then.
		a.push({ Asm::str(target) }).op(op::GetVariable).push({ Asm::str(handler) })
			.defineFunction("", {}).push({ Asm::str(handler) }).op(op::Trace).endFunction()
			.op(op::SetMember);
	}
	return a;
}

/*! A button "btn" on the root at (1000, 1000) twips, so its bounds are 1000 to 3000 on both axes.
 * Each transition bit has a condition record tracing "cond" and the bit; bits 1 and 256, which no
 * transition uses, share one that traces "never"; four records react to keys only.
 */
Movie stateMachineMovie()
{
	std::vector<ButtonConditionAction> conditions;
	// One bit per record, so each trace line names exactly one transition, and a transition that
	// fired two bits would show up as an extra line.
	for (uint16_t bit : { 2, 4, 8, 16, 32, 64, 128 })
		conditions.push_back({ bit, 0, traceCode("cond " + std::to_string(bit)) });
	conditions.push_back({ 1 | 256, 0, traceCode("never") });
	// With a mask of 0 no pointer transition can match, which leaves the key as the only trigger.
	// The second field holds a condition key, not a key code: the left arrow arrives as key code
	// 37 and is matched here as 1.
	conditions.push_back({ 0, 13, traceCode("key enter") });
	conditions.push_back({ 0, 1, traceCode("key left") });
	// The record asks for a lower-case 'a' (97), while key code 65 maps to 'A' (65). The "keys"
	// step still expects "key a" for it, so the match has to ignore the case of letters.
	conditions.push_back({ 0, 'a', traceCode("key a") });
	conditions.push_back({ 0, 19, traceCode("key escape") });

	PlaceTag place;
	place.depth = 1;
	place.characterId = c_buttonId;
	place.name = "btn";
	// The matrix is optional and needs a value before its fields can be written through it.
	place.matrix = Matrix{};
	place.matrix->translateX = 1000;
	place.matrix->translateY = 1000;

	// Definitions go before the tags that use them: the shapes before the button, the button
	// before its placement.
	std::vector<Bytes> tags = stateShapes();
	tags.push_back(defineButton2(c_buttonId, stateRecords(), conditions));
	tags.push_back(placeObject(place));
	Asm frame = handlersOn("btn");
	frame.op(op::Stop);
	tags.push_back(doActions(frame));
	tags.push_back(showFrame());
	return movieOfFrames(tags, 1);
}

struct Input
{
	enum Kind
	{
		Move,
		Down,
		Up,
		Key
	};

	Kind kind;
	// For a Key input this holds the key code, and y and button stay unused.
	int32_t x = 0;
	int32_t y = 0;
	// The button state sent with a mouse event: 1 for a press and for a move that drags, 0 for a
	// release and a plain move.
	int32_t button = 0;
};

Input move(int32_t x, int32_t y, int32_t button = 0) { return { Input::Move, x, y, button }; }
Input press(int32_t x, int32_t y) { return { Input::Down, x, y, 1 }; }
Input release(int32_t x, int32_t y) { return { Input::Up, x, y, 0 }; }
Input key(int32_t code) { return { Input::Key, code }; }

void post(FlashMoviePlayer* player, const Input& input)
{
	switch (input.kind)
	{
	case Input::Move: player->postMouseMove(input.x, input.y, input.button); break;
	case Input::Down: player->postMouseDown(input.x, input.y, input.button); break;
	case Input::Up: player->postMouseUp(input.x, input.y, input.button); break;
	case Input::Key: player->postKeyDown(input.x); break;
	}
}

// Gives null when the clip is null or has nothing of that name, so a test can pass on the result
// of a failed lookup and assert once.
FlashButtonInstance* buttonIn(const FlashSpriteInstance* clip, const wchar_t* name)
{
	if (!clip)
		return nullptr;
	const auto it = clip->getDisplayList().findByName(name);
	return it != clip->getDisplayList().getLayers().end() ? checkedCast<FlashButtonInstance>(it->second.instance.ptr()) : nullptr;
}

// A step starts in the state the one before it left, so the table cannot be reordered. In "press
// and drag out" the button starts Up: the move in fires 128, the press 32 and the drag out 8. It
// then shows Over although the pointer is outside, because the press is still held, and the next
// steps rely on that.
struct StateStep
{
	const char* name;
	std::vector<Input> inputs;
	Lines traces;
	uint8_t state;
	uint16_t shownShape;
};

// Used for both axes: 2000 lies in the middle of the button's 1000 to 3000, and 5000 lies well
// beyond it.
const int32_t c_in = 2000;
const int32_t c_out = 5000;

// One session of the pointer over the button, step after step; each step is one movie frame.
const StateStep c_stateSteps[] = {
	{ "idle", {}, {}, FlashButton::SmUp, c_upShape },
	{ "roll over", { move(c_in, c_in) }, { L"cond 128", L"onRollOver" }, FlashButton::SmOver, c_overShape },
	{ "press", { press(c_in, c_in) }, { L"cond 32", L"onPress" }, FlashButton::SmDown, c_downShape },
	{ "release inside", { release(c_in, c_in) }, { L"cond 16", L"onRelease" }, FlashButton::SmOver, c_overShape },
	{ "roll out", { move(c_out, c_out) }, { L"cond 64", L"onRollOut" }, FlashButton::SmUp, c_upShape },
	{ "edge counts inside", { move(3000, 1000) }, { L"cond 128", L"onRollOver" }, FlashButton::SmOver, c_overShape },
	{ "move within", { move(2500, 2999) }, {}, FlashButton::SmOver, c_overShape },
	{ "just past the edge", { move(3001, 2000) }, { L"cond 64", L"onRollOut" }, FlashButton::SmUp, c_upShape },
	{ "press and drag out", { move(c_in, c_in), press(c_in, c_in), move(c_out, c_out, 1) },
		{ L"cond 128", L"onRollOver", L"cond 32", L"onPress", L"cond 8" }, FlashButton::SmOver, c_overShape },
	{ "drag back in", { move(c_in, c_in, 1) }, { L"cond 4" }, FlashButton::SmDown, c_downShape },
	{ "drag out again", { move(c_out, c_out, 1) }, { L"cond 8" }, FlashButton::SmOver, c_overShape },
	{ "release outside", { release(c_out, c_out) }, { L"cond 2", L"onReleaseOutside" }, FlashButton::SmUp, c_upShape },
	{ "press outside and drag in", { press(c_out, c_out), move(c_in, c_in, 1) }, { L"cond 4" }, FlashButton::SmDown, c_downShape },
	{ "release of a press that began outside", { release(c_in, c_in) }, {}, FlashButton::SmDown, c_downShape },
	{ "leave", { move(c_out, c_out) }, { L"cond 64", L"onRollOut" }, FlashButton::SmUp, c_upShape },
	{ "keys", { key(13), key(37), key(65), key(66), key(27), key(300) }, { L"key enter", L"key left", L"key a", L"key escape" },
		FlashButton::SmUp, c_upShape },
};

}

TEST(ButtonTest, StateMachineConditionsHandlersAndShownState)
{
	PlayedMovie played(stateMachineMovie());
	ASSERT_TRUE(played.root());
	// No step has been asked for yet, but the button must already be placed and Up. The reference
	// is kept through the whole session, so every step checks the same instance.
	const Ref<FlashButtonInstance> button = buttonIn(played.root(), L"btn");
	ASSERT_TRUE(button);
	EXPECT_EQ(button->getState(), FlashButton::SmUp);

	for (const StateStep& step : c_stateSteps)
	{
		SCOPED_TRACE(step.name);
		// The inputs of a step are all posted before the single step() call, so the expected
		// traces also prove that several events in one frame are handled one by one, in the order
		// they were posted.
		for (const Input& input : step.inputs)
			post(played.player, input);
		EXPECT_EQ(played.step(), step.traces);
		EXPECT_TRUE(played.errors.empty());
		EXPECT_EQ(button->getState(), step.state);

		// The display list shows the state's character through the button's and the layer's matrices.
		played.player->renderFrame();
		const std::vector<DrawCall> shapes = played.renderer->shapes();
		// Exactly one draw is expected after every frame, so the layers of the other states, the
		// hit-test layer included, must stay out. The assertion ends the test here because the
		// next lines read shapes[0].
		ASSERT_EQ(shapes.size(), 1u);
		EXPECT_EQ(shapes[0].id, step.shownShape);
		EXPECT_EQ(shapes[0].transform[2], step.shownShape == c_overShape ? 1100.0f : 1000.0f);
		EXPECT_EQ(shapes[0].transform[5], 1000.0f);
		EXPECT_EQ(shapes[0].cxform, SwfCxTransform());
	}
}

TEST(ButtonTest, ConditionKeysOfKeyCodes)
{
	// The second number is the key a condition record would hold, with 0 for a code that has none.
	// The last row guards against narrowing: 65536 + 'A' cut to 16 bits would be 65 and wrongly
	// pass for 'A'. Lower-case 'a' (97) gives 0 because letter keys arrive with upper-case codes.
	const struct
	{
		int32_t keyCode;
		uint16_t conditionKey;
	} keys[] = {
		{ 37, 1 }, { 39, 2 }, { 36, 3 }, { 35, 4 }, { 45, 5 }, { 46, 6 }, { 8, 8 }, { 13, 13 }, { 38, 14 }, { 40, 15 },
		{ 33, 16 }, { 34, 17 }, { 9, 18 }, { 27, 19 }, { 32, 32 }, { '0', '0' }, { '9', '9' }, { 'A', 'A' }, { 'Z', 'Z' },
		{ 0, 0 }, { 16, 0 }, { 'a', 0 }, { 255, 0 }, { -1, 0 }, { 65536 + 'A', 0 },
	};
	for (const auto& entry : keys)
		EXPECT_EQ(FlashButtonInstance::conditionKeyOf(entry.keyCode), entry.conditionKey) << entry.keyCode;
}

namespace
{

//! A native the game could give a movie: it tears the whole player down when a script calls it.
class DestroyPlayer : public NativeMethodBinder
{
public:
	explicit DestroyPlayer(FlashMoviePlayer* player) : m_player(player) {}

	// Runs in the middle of a button's action, so the player is destroyed while it is still
	// handling the event that led here.
	void call(CallArgs& /*callArgs*/) override { m_player->destroy(); }

private:
	// A plain pointer that does not keep the player alive; the player has to exist whenever a
	// script makes the call.
	FlashMoviePlayer* m_player;
};

struct RemovalCase
{
	const char* name;
	//! What the first roll-over condition does after tracing "first".
	Asm removal;
};

// Emits a call of a method on the object at the end of path, and drops the result so that the
// stack is left as it was found. The path needs at least one name: the first is read as a
// variable, the rest as members. Arguments must be listed last to first, because the call takes
// the first one from the top: attachMovie("blank", "taker", -16383) is passed as -16383, "taker",
// "blank".
Asm callMethodOf(const std::vector<std::string>& path, const std::string& method, std::initializer_list<Asm::Item> args)
{
	Asm a;
	if (args.size() > 0)
		a.push(args);
	// The call pops the method name, the object, the argument count and then the arguments, so
	// they are pushed the other way round.
	a.push({ Asm::num(float(args.size())) });
	a.push({ Asm::str(path[0]) }).op(op::GetVariable);
	for (size_t i = 1; i < path.size(); ++i)
		a.push({ Asm::str(path[i]) }).op(op::GetMember);
	a.push({ Asm::str(method) }).op(op::CallMethod).op(op::Pop);
	return a;
}

// The button goes away at three levels: replaced at its own depth, removed together with the clip
// that holds it, and lost with the whole player. The name "quit" resolves to a global that the
// test sets on each player.
RemovalCase removalCases[] = {
	// An attached clip at the button's depth replaces it: SWF depth 1 is key 1 - 16384.
	{ "the button", callMethodOf({ "_root", "holder" }, "attachMovie", { Asm::num(-16383), Asm::str("taker"), Asm::str("blank") }) },
	{ "its clip", callMethodOf({ "_root", "holder" }, "removeMovieClip", {}) },
	{ "the movie", Asm().push({ Asm::num(0), Asm::str("quit") }).op(op::CallFunction).op(op::Pop) },
};

}

TEST(ButtonTest, ActionsThatRemoveTheButtonEndTheTransition)
{
	// The first record removes; it runs on a roll-over, or on the enter key.
	for (const bool byKey : { false, true })
	for (RemovalCase& removal : removalCases)
	{
		SCOPED_TRACE(removal.name);
		SCOPED_TRACE(byKey ? "key" : "mouse");
		Asm first = traced("first");
		first.bytes(removal.removal.code());
		// A record answers either to the roll-over or to the enter key. For the mouse runs the
		// masks are 128, 128 and 130, for the key runs 0, 0 and 2 with key 13, so the one event
		// matches all three records and only the removal can keep the second and third from
		// running.
		const uint16_t mask = byKey ? 0 : 128;
		const uint8_t enter = byKey ? 13 : 0;
		const std::vector<ButtonConditionAction> conditions = {
			{ mask, enter, code(std::move(first)) },
			{ mask, enter, traceCode("second") },
			{ uint16_t(mask | 2), enter, traceCode("third") },
		};
		PlaceTag inner;
		// Has to stay 1, as the attaching case aims at exactly this depth.
		inner.depth = 1;
		inner.characterId = c_buttonId;
		inner.name = "btn";
		PlaceTag holder;
		holder.depth = 1;
		holder.characterId = 20;
		holder.name = "holder";
		std::vector<Bytes> tags = stateShapes();
		tags.push_back(defineButton2(c_buttonId, stateRecords(), conditions));
		tags.push_back(defineSprite(20, 1, { placeObject(inner), showFrame() }));
		// An empty clip that exists only to be attached; the export below gives it the linkage
		// name attachMovie looks for.
		tags.push_back(defineSprite(21, 1, { showFrame() }));
		tags.push_back(exportAssets({ { 21, "blank" } }));
		tags.push_back(placeObject(holder));
		Asm frame = handlersOn("btn");
		// The handlers live on the button inside the clip: point "btn" at it first.
		Asm setup;
		// Amounts to btn = holder.btn. The name to assign waits at the bottom of the stack while
		// the clip and then its member are fetched above it.
		setup.push({ Asm::str("btn"), Asm::str("holder") }).op(op::GetVariable).push({ Asm::str("btn") }).op(op::GetMember).op(op::SetVariable);
		setup.bytes(frame.code());
		setup.op(op::Stop);
		tags.push_back(doActions(setup));
		tags.push_back(showFrame());

		PlayedMovie played(movieOfFrames(tags, 1));
		played.player->setGlobal(L"quit", ActionValue(Ref<ActionFunctionNative>(new ActionFunctionNative(new DestroyPlayer(played.player)))));
		// Runs the setup script, so the handlers are in place before any input arrives.
		played.step();
		// The reference keeps the button alive once its clip or the player has let go of it, so
		// its state can still be read afterwards.
		const Ref<FlashButtonInstance> button = buttonIn(played.clip({ L"holder" }), L"btn");
		ASSERT_TRUE(button);

		// The key runs need the enter key to come before the pointer, so that the button is
		// removed while still untouched. The second enter below would trace "first" again if the
		// removed button still listened.
		if (byKey)
			played.player->postKeyDown(13);
		played.player->postMouseMove(c_in, c_in, 0);
		played.player->postMouseDown(c_in, c_in, 1);
		played.player->postKeyDown(13);
		// The step returns normally even where the script destroyed the player halfway through it.
		EXPECT_EQ(played.step(), (Lines{ L"first" }));
		EXPECT_TRUE(button->isRemoved());
		// Neither the later records, nor the handler, nor the state change, nor the press that followed.
		EXPECT_EQ(button->getState(), FlashButton::SmUp);
		EXPECT_FALSE(button->isPressed());
		EXPECT_TRUE(button->getCharacterInstances().empty());

		// Later events do not reach it.
		played.player->postMouseMove(c_out, c_out, 0);
		// Leaving and coming back would be a fresh roll-over for a button that still listened. In
		// the last removal case these calls also go to a player that has already been destroyed.
		played.player->postMouseMove(c_in, c_in, 0);
		played.player->postKeyDown(13);
		EXPECT_TRUE(played.step().empty());
	}
}

TEST(ButtonTest, HandlersComeOnlyFromTheInstanceAndRunAfterTheConditions)
{
	std::vector<Bytes> tags = stateShapes();
	// One record with two bits runs once for each transition it names: here for the roll-over and
	// again for the press.
	tags.push_back(defineButton2(c_buttonId, stateRecords(), { { 32 | 128, 0, traceCode("cond") } }));
	PlaceTag place;
	place.depth = 1;
	place.characterId = c_buttonId;
	place.name = "btn";
	tags.push_back(placeObject(place));
	// Button.prototype.onRollOver is never called; the instance's onPress is a number and so skipped.
	Asm frame;
	frame.push({ Asm::str("Button") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember)
		.push({ Asm::str("onRollOver") }).defineFunction("", {}).push({ Asm::str("prototype handler") }).op(op::Trace).endFunction()
		.op(op::SetMember)
		.push({ Asm::str("btn") }).op(op::GetVariable).push({ Asm::str("onPress"), Asm::num(5) }).op(op::SetMember)
		.push({ Asm::str("btn") }).op(op::GetVariable).push({ Asm::str("onRelease") })
		.defineFunction("", {}).push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("_name") }).op(op::GetMember).op(op::Trace)
		.endFunction().op(op::SetMember)
		.op(op::Stop);
	tags.push_back(doActions(frame));
	tags.push_back(showFrame());

	PlayedMovie played(movieOfFrames(tags, 1));
	played.step();
	// The button is placed without a matrix, so it covers 0 to 2000 and the pointer is inside.
	played.player->postMouseMove(500, 500, 0);
	played.player->postMouseDown(500, 500, 1);
	played.player->postMouseUp(500, 500, 0);
	// The roll-over and the press give only their condition's line, as no usable handler exists
	// for either. The release matches no condition and runs the instance's onRelease, whose "this"
	// is the button itself.
	EXPECT_EQ(played.step(), (Lines{ L"cond", L"cond", L"btn" }));
	EXPECT_TRUE(played.warnings.empty());
}

TEST(ButtonTest, BoundsOfTheLayersCharacters)
{
	// Layer 1 and 3 share character 1; character 7 is missing; the hit-test shape reaches furthest.
	std::vector<Bytes> tags = {
		rectangleShape(1, 0, 0, 1000, 1000, Color{}),
		rectangleShape(4, -500, 200, 3000, 400, Color{}),
	};
	ButtonRecord a{ BsUp, 1, 1 };
	a.matrix.translateX = 5000;	// a layer's matrix does not move the bounds
	ButtonRecord missing{ BsOver, 7, 2 };
	ButtonRecord again{ BsDown, 1, 3 };
	// The hit-test layer counts towards the bounds. Character 1 covers 0 to 1000 on both axes and
	// character 4 covers -500 to 3000 by 200 to 400, which together make -500 to 3000 by 0 to 1000
	// before the button's matrix is applied.
	ButtonRecord hit{ BsHitTest, 4, 4 };
	tags.push_back(defineButton2(10, { a, missing, again, hit }, {}));
	tags.push_back(defineButton2(11, { missing }, {}));
	PlaceTag mirrored;
	mirrored.depth = 1;
	mirrored.characterId = 10;
	mirrored.name = "mirrored";
	mirrored.matrix = Matrix{};
	// Scales are 16.16 fixed point, so this is -1: x becomes 10000 - x.
	mirrored.matrix->scaleX = -0x10000;
	mirrored.matrix->translateX = 10000;
	tags.push_back(placeObject(mirrored));
	PlaceTag empty;
	empty.depth = 2;
	empty.characterId = 11;
	empty.name = "empty";
	tags.push_back(placeObject(empty));
	tags.push_back(showFrame());

	PlayedMovie played(movieOfFrames(tags, 1));
	played.step();
	const Ref<FlashButtonInstance> button = buttonIn(played.root(), L"mirrored");
	const Ref<FlashButtonInstance> emptyButton = buttonIn(played.root(), L"empty");
	ASSERT_TRUE(button && emptyButton);

	// Instances are kept per character, not per layer: four records yield one for character 1,
	// used twice, and one for character 4.
	EXPECT_EQ(button->getCharacterInstances().size(), 2u);
	EXPECT_TRUE(button->getCharacterInstance(1));
	EXPECT_FALSE(button->getCharacterInstance(7));
	// Corners mapped as they are: the mirror puts the left edge at 10000 + 500 and the right at 10000 - 3000.
	EXPECT_EQ(button->getBounds(), (SwfRect{ 10500, 0, 7000, 1000 }));
	EXPECT_TRUE(emptyButton->getCharacterInstances().empty());
	// With nothing to enclose, the minimum stays at the largest float and the maximum at the
	// lowest, so no point can lie inside.
	EXPECT_EQ(emptyButton->getBounds(), (SwfRect{ 3.4028235e38f, 3.4028235e38f, -3.4028235e38f, -3.4028235e38f }));

	// The mirrored button is still hit between its edges; the empty one never is.
	played.player->postMouseMove(8000, 500, 0);
	// 8000 lies between 7000 and 10500, so the hit test has to cope with a left edge greater than
	// the right one.
	played.step();
	EXPECT_EQ(button->getState(), FlashButton::SmOver);
	EXPECT_EQ(emptyButton->getState(), FlashButton::SmUp);
	played.player->postMouseMove(0, 0, 0);
	// One twip beyond the edge at 7000.
	played.player->postMouseMove(6999, 500, 0);
	played.step();
	EXPECT_EQ(button->getState(), FlashButton::SmUp);
	EXPECT_FALSE(emptyButton->isInside());

	// Over shows layer 2, whose character is missing: nothing is drawn for it.
	played.player->postMouseMove(8000, 500, 0);
	played.step();
	played.player->renderFrame();
	EXPECT_TRUE(played.renderer->shapes().empty());
}

TEST(ButtonTest, AButtonThatHoldsItselfStopsAtTheNestingBound)
{
	std::vector<Bytes> tags = { rectangleShape(1, 0, 0, 100, 100, Color{}) };
	// The second layer names the button's own id, so each instance tries to create another inside
	// itself until the nesting bound refuses it.
	tags.push_back(defineButton2(10, { ButtonRecord{ BsUp, 1, 1 }, ButtonRecord{ BsUp, 10, 2 } }, {}));
	PlaceTag place;
	place.characterId = 10;
	place.name = "btn";
	tags.push_back(placeObject(place));
	tags.push_back(showFrame());

	// Capturing starts before the movie is built, so a warning raised while building it is caught
	// as well as one raised while stepping.
	korvane::test::LogCapture warnings(log::warning);
	PlayedMovie played(movieOfFrames(tags, 1));
	played.step();
	EXPECT_EQ(warnings.lines(), (Lines{ L"Unable to place button 10; clips nested deeper than 64 levels" }));

	int32_t levels = 0;
	// Each round goes one button deeper. The innermost has no instance for character 10, and the
	// null it returns ends the loop.
	for (const FlashButtonInstance* button = buttonIn(played.root(), L"btn"); button;
		button = checkedCast<FlashButtonInstance>(button->getCharacterInstance(10)))
		++levels;
	EXPECT_EQ(levels, FlashSprite::MaxInstanceDepth - 1);

	// Drawing and hit testing walk the whole chain without trouble.
	played.player->renderFrame();
	// Each button in the chain draws shape 1 once and passes on to the next, so the draws match
	// the number of levels.
	EXPECT_EQ(played.renderer->shapes().size(), size_t(levels));
	played.player->postMouseMove(50, 50, 0);
	played.step();
	EXPECT_EQ(buttonIn(played.root(), L"btn")->getState(), FlashButton::SmOver);
}

TEST(ButtonClassTest, NameWorksTheOtherPropertiesAreEmpty)
{
	std::vector<Bytes> tags = stateShapes();
	tags.push_back(defineButton2(c_buttonId, stateRecords(), {}));
	PlaceTag place;
	place.characterId = c_buttonId;
	place.name = "btn";
	tags.push_back(placeObject(place));
	auto traceMember = [](Asm& a, const char* object, const char* member) {
		a.push({ Asm::str(object) }).op(op::GetVariable).push({ Asm::str(member) }).op(op::GetMember).op(op::Trace);
	};
	auto setMember = [](Asm& a, const char* object, const char* member, Asm::Item value) {
		a.push({ Asm::str(object) }).op(op::GetVariable).push({ Asm::str(member), value }).op(op::SetMember);
	};
	Asm frame;
	traceMember(frame, "btn", "_name");
	setMember(frame, "btn", "_x", Asm::num(5000));
	// If this took effect the button would vanish, but the test below still expects one draw and a
	// working hit test.
	setMember(frame, "btn", "_visible", Asm::boolean(false));
	traceMember(frame, "btn", "_x");
	traceMember(frame, "btn", "_visible");
	traceMember(frame, "btn", "_alpha");
	traceMember(frame, "btn", "_target");
	// The number is stored as text, so both the lookup and the trace use "7".
	setMember(frame, "btn", "_name", Asm::num(7));
	// The button is now found by its new name.
	traceMember(frame, "7", "_name");
	// Makes plain = new Button(), an object with no placed button behind it: its _name reads
	// undefined, and still does after a write.
	frame.push({ Asm::str("plain"), Asm::num(0), Asm::str("Button") }).op(op::NewObject).op(op::SetVariable);
	traceMember(frame, "plain", "_name");
	setMember(frame, "plain", "_name", Asm::str("x"));
	traceMember(frame, "plain", "_name");
	// Checks that plain.__proto__ is strictly equal to Button.prototype.
	frame.push({ Asm::str("plain") }).op(op::GetVariable).push({ Asm::str("__proto__") }).op(op::GetMember)
		.push({ Asm::str("Button") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).op(op::StrictEquals).op(op::Trace);
	// Calling Button without "new" makes nothing and gives undefined.
	frame.push({ Asm::num(0), Asm::str("Button") }).op(op::CallFunction).op(op::Trace);
	frame.op(op::Stop);
	tags.push_back(doActions(frame));
	tags.push_back(showFrame());

	PlayedMovie played(movieOfFrames(tags, 1));
	EXPECT_EQ(played.step(), (Lines{ L"btn", L"undefined", L"undefined", L"undefined", L"undefined", L"7", L"undefined",
		L"undefined", L"true", L"undefined" }));
	// Reading and writing the unsupported properties must be silent as well as without effect.
	EXPECT_TRUE(played.warnings.empty());

	// Neither the drawing nor the hit test moved.
	const Ref<FlashButtonInstance> button = buttonIn(played.root(), L"7");
	ASSERT_TRUE(button);
	EXPECT_EQ(button->getTransform(), Matrix33::identity());
	played.player->renderFrame();
	ASSERT_EQ(played.renderer->shapes().size(), 1u);
	EXPECT_EQ(played.renderer->shapes()[0].transform, Matrix33::identity());
	// Inside the untouched button's 0 to 2000; had the write of 5000 to _x moved it, the pointer
	// would miss.
	played.player->postMouseMove(1000, 1000, 0);
	played.step();
	EXPECT_EQ(button->getState(), FlashButton::SmOver);
}
