#include <gtest/gtest.h>

#include "Flash/Action/Classes/AsKey.h"
#include "Flash/FlashMovieRenderer.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

using Commands = std::vector<std::pair<std::wstring, std::wstring>>;

/*! Three root frames labelled "start", "middle" and "end". Frame 0 places sprite 10 ("kid", with
 * load and enter-frame clip actions), gives it an onEnterFrame, registers an interval and a Key
 * listener (which jumps to "end"), attaches the exported sprite "Inner" and asks for an
 * FSCommand; frame 1 stops; frame 2 asks for another FSCommand and goes back to frame 0. Sprite 10
 * traces its two frames; a DoInitAction traces "init".
 */
Movie threeFrameMovie(uint16_t frameRate = 30)
{
	Asm frame0;
	frame0.push({ Asm::str("root 0") }).op(op::Trace)
		.push({ Asm::str("kid") }).op(op::GetVariable).push({ Asm::str("onEnterFrame") })
		.defineFunction("", {}).push({ Asm::str("kid onEnterFrame "), Asm::str("this") }).op(op::GetVariable)
			.push({ Asm::str("_currentframe") }).op(op::GetMember).op(op::Add2).op(op::Trace).endFunction()
		.op(op::SetMember)
		.defineFunction("tick", {}).push({ Asm::str("tick") }).op(op::Trace).endFunction()
		.push({ Asm::num(1000), Asm::str("tick"), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("listener"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("listener") }).op(op::GetVariable).push({ Asm::str("onKeyDown") })
		.defineFunction("", {})
			.push({ Asm::str("key "), Asm::num(0), Asm::str("Key") }).op(op::GetVariable).push({ Asm::str("getCode") })
			.op(op::CallMethod).op(op::Add2).op(op::Trace)
			.push({ Asm::str("end"), Asm::num(1), Asm::str("_root") }).op(op::GetVariable).push({ Asm::str("gotoAndPlay") })
			.op(op::CallMethod).op(op::Pop)
		.endFunction()
		.op(op::SetMember)
		.push({ Asm::str("listener") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("Key") }).op(op::GetVariable)
		.push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::num(5), Asm::str("attached"), Asm::str("Inner"), Asm::num(3), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("attached") }).op(op::GetVariable).push({ Asm::str("_name") }).op(op::GetMember).op(op::Trace)
		.getUrl("FSCommand:hello", "world");

	Asm frame1 = traced("root 1");
	frame1.op(op::Stop);

	Asm frame2 = traced("root 2");
	frame2.push({ Asm::str("FSCommand:back"), Asm::num(2) }).raw(op::GetUrl2, { 0 }).gotoFrame(0);

	PlaceTag kid;
	kid.depth = 1;
	kid.characterId = 10;
	kid.name = "kid";
	kid.clipActions = { { 1, code(traced("kid load")) }, { 2, code(traced("kid clip enterFrame")) } };

	return movieOfFrames({
		defineSprite(10, 2, { doActions(traced("inner 0")), showFrame(), doActions(traced("inner 1")), showFrame() }),
		exportAssets({ { 10, "Inner" } }),
		doInitAction(10, code(traced("init"))),
		frameLabel("start"), placeObject(kid), doActions(frame0), showFrame(),
		frameLabel("middle"), doActions(frame1), showFrame(),
		frameLabel("end"), doActions(frame2), showFrame() }, 3, frameRate);
}

struct TranscriptStep
{
	//! A key posted before the step; 0 for none.
	int32_t keyDown;
	Lines traces;
	Commands commands;
	uint32_t rootFrame;
};

// What each movie frame of the three-frame movie traces and asks for, step by step.
const TranscriptStep c_transcript[] = {
	{ 0, { L"init", L"kid load", L"root 0", L"attached", L"kid onEnterFrame 1", L"inner 0", L"kid clip enterFrame", L"inner 0" },
		{ { L"hello", L"world" } }, 1 },
	{ 0, { L"tick", L"root 1", L"kid onEnterFrame 2", L"inner 1", L"kid clip enterFrame" }, {}, 1 },
	{ 0, { L"tick", L"kid onEnterFrame 1", L"inner 0", L"kid clip enterFrame", L"inner 1" }, {}, 1 },
	{ 65, { L"tick", L"key 65", L"kid onEnterFrame 2", L"inner 1", L"kid clip enterFrame", L"inner 0" }, {}, 2 },
	{ 0, { L"tick", L"root 2", L"kid onEnterFrame 1", L"inner 0", L"kid clip enterFrame", L"inner 1" }, { { L"back", L"2" } }, 0 },
	// The backward goto replays the timeline: the kid keeps its script state, the attached clip
	// stays, and frame 0's actions run again (a second interval, a new attached clip).
	{ 0, { L"tick", L"root 0", L"attached", L"kid onEnterFrame 2", L"inner 1", L"kid clip enterFrame", L"inner 0" },
		{ { L"hello", L"world" } }, 1 },
	{ 0, { L"tick", L"tick", L"root 1", L"kid onEnterFrame 1", L"inner 0", L"kid clip enterFrame" }, {}, 1 },
};

}

TEST(MoviePlayerTest, ThreeFrameMovieTranscript)
{
	PlayedMovie played(threeFrameMovie());
	ASSERT_TRUE(played.root());
	for (size_t i = 0; i < std::size(c_transcript); ++i)
	{
		const TranscriptStep& step = c_transcript[i];
		if (step.keyDown)
			played.player->postKeyDown(step.keyDown);
		EXPECT_EQ(played.step(), step.traces) << "frame " << i;
		EXPECT_TRUE(played.ran);
		EXPECT_EQ(played.fsCommands(), step.commands) << "frame " << i;
		EXPECT_EQ(played.root()->getCurrentFrame(), step.rootFrame) << "frame " << i;
		EXPECT_TRUE(played.warnings.empty()) << "frame " << i;
		EXPECT_TRUE(played.errors.empty()) << "frame " << i;
	}
}

// A caller whose time runs ahead gets one frame per call until the player has caught up.
TEST(MoviePlayerTest, DroppedFramesAreCaughtUpOneFramePerCall)
{
	// At 20 frames per second, frames are due at 0, 0.05 and 0.1 s when the caller reports 0.125 s.
	PlayedMovie played(threeFrameMovie(20));
	EXPECT_EQ(played.step(0.125f), c_transcript[0].traces);
	EXPECT_TRUE(played.ran);
	EXPECT_EQ(played.step(0.0f), c_transcript[1].traces);
	EXPECT_TRUE(played.ran);
	EXPECT_EQ(played.step(0.0f), c_transcript[2].traces);
	EXPECT_TRUE(played.ran);
	EXPECT_TRUE(played.step(0.0f).empty());
	EXPECT_FALSE(played.ran);
	played.player->postKeyDown(65);
	EXPECT_EQ(played.step(0.03125f), c_transcript[3].traces);
	EXPECT_TRUE(played.ran);
}

TEST(MoviePlayerTest, FramesArePacedByTheRootFrameRate)
{
	PlayedMovie first(movieOfFrames({ doActions(traced("frame")), showFrame() }, 1, 30));
	// The first call runs a frame even with no time elapsed.
	first.step(0.0f);
	EXPECT_TRUE(first.ran);
	first.step(0.02f);
	EXPECT_FALSE(first.ran);
	first.step(0.02f);
	EXPECT_TRUE(first.ran);
	// Calls of 0.1 s run one frame each: none runs two.
	for (int32_t i = 0; i < 5; ++i)
	{
		first.step(0.1f);
		EXPECT_TRUE(first.ran);
	}

	// A rate of 0 puts every frame after the first out of reach.
	PlayedMovie still(movieOfFrames({ doActions(traced("frame")), showFrame() }, 1, 0));
	still.step(0.0f);
	EXPECT_TRUE(still.ran);
	still.step(1000.0f);
	EXPECT_FALSE(still.ran);
}

// The time a frame runs, measured on the player's clock, is taken off the next frame's due time,
// up to one period. At 8 frames per second (periods of 0.125 s) and calls of 0.0625 s:
struct PacingCase
{
	const char* name;
	//! Seconds each frame runs on the clock.
	std::vector<double> runTimes;
	std::vector<bool> ran;
};

const PacingCase c_pacingCases[] = {
	// Frames that take no time are due every 0.125 s: at 0, 0.125, 0.25 …
	{ "instant frames", { 0, 0, 0, 0 }, { true, true, false, true, false, true, false } },
	// Half a period each: the next frame is due half a period later, at the next call.
	{ "frames of half a period", { 0.0625, 0.0625, 0.0625, 0.0625, 0.0625, 0.0625 }, { true, true, true, true, true, true } },
	// A frame longer than a period makes the next one due at once, not earlier: once frames are
	// fast again, the movie is back on its own pace instead of running a backlog.
	{ "slow frames, then instant ones", { 10, 10, 0, 0, 0, 0 }, { true, true, true, true, true, true, false, true } },
};

class PacingTest : public testing::TestWithParam<PacingCase>
{
};

TEST_P(PacingTest, AFramesRunTimeIsTakenOffTheNextDueTime)
{
	const PacingCase& c = GetParam();
	PlayedMovie played(movieOfFrames({ doActions(traced("frame")), showFrame() }, 1, 8));
	// Within a call, the clock's first reading (the player's, before the frame) gives the time
	// before the frame, every later one the time after it.
	double now = 0.0;
	double runTime = 0.0;
	int32_t readings = 0;
	played.player->setClock([&] { return readings++ == 0 ? now : now + runTime; });
	std::vector<bool> ran;
	size_t frames = 0;
	for (size_t i = 0; i < c.ran.size(); ++i)
	{
		readings = 0;
		runTime = frames < c.runTimes.size() ? c.runTimes[frames] : 0.0;
		played.step(0.0625f);
		ran.push_back(played.ran);
		if (played.ran)
		{
			now += runTime;
			++frames;
		}
	}
	EXPECT_EQ(ran, c.ran);
}

INSTANTIATE_TEST_SUITE_P(Cases, PacingTest, testing::ValuesIn(c_pacingCases), caseName<PacingCase>);

TEST(MoviePlayerTest, FsCommandsAreQueuedInOrderAndOtherUrlsDropped)
{
	Asm program;
	program.getUrl("FSCommand:first", "a").getUrl("fscommand:lower", "b").getUrl("http://example", "c")
		.getUrl("FSCommand:", "")
		.push({ Asm::str("FSCommand:second"), Asm::num(1.5f) }).raw(op::GetUrl2, { 0 });
	PlayedMovie played(movieOfFrames({ doActions(program), showFrame() }, 1));
	std::wstring command = L"kept", arguments = L"kept";
	EXPECT_FALSE(played.player->getFsCommand(command, arguments));
	EXPECT_EQ(command, L"kept");
	played.step();
	EXPECT_EQ(played.fsCommands(), (Commands{ { L"first", L"a" }, { L"", L"" }, { L"second", L"1.5" } }));
	EXPECT_FALSE(played.player->getFsCommand(command, arguments));
}

TEST(MoviePlayerTest, IntervalsRunEveryFrameAndIdsAreNeverReused)
{
	// f traces; setInterval(this, "f", period) for periods 1000 and 10, then clearInterval(1) and one more.
	Asm program;
	program.defineFunction("f", {}).push({ Asm::str("f") }).op(op::Trace).endFunction();
	for (float period : { 1000.0f, 10.0f })
		program.push({ Asm::num(period), Asm::str("f"), Asm::str("this") }).op(op::GetVariable)
			.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Trace);
	program.push({ Asm::num(1), Asm::num(1), Asm::str("clearInterval") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::num(10), Asm::str("f"), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Trace)
		// Refused: the method name is no string, the member no function.
		.push({ Asm::num(10), Asm::num(5), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Trace)
		.push({ Asm::num(10), Asm::str("missing"), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Trace);
	PlayedMovie played(movieOfFrames({ doActions(program), showFrame() }, 1));
	EXPECT_EQ(played.step(), (Lines{ L"1", L"2", L"3", L"undefined", L"undefined" }));
	// Intervals 2 and 3, each once per frame whatever its period.
	EXPECT_EQ(played.step(), (Lines{ L"f", L"f" }));
	EXPECT_EQ(played.step(), (Lines{ L"f", L"f" }));
}

// An interval that registers another every call, and one that clears itself: the pass calls
// only the intervals there were when it began, and each at most once.
TEST(MoviePlayerTest, IntervalsThatRegisterOrClearIntervalsCannotLoopAFrame)
{
	Asm program;
	program.defineFunction("again", {}).push({ Asm::str("again") }).op(op::Trace)
			.push({ Asm::num(1), Asm::str("again"), Asm::str("_root") }).op(op::GetVariable)
			.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop)
		.endFunction()
		.defineFunction("once", {}).push({ Asm::str("once") }).op(op::Trace)
			.push({ Asm::num(2), Asm::num(1), Asm::str("clearInterval") }).op(op::CallFunction).op(op::Pop)
		.endFunction()
		.push({ Asm::num(1), Asm::str("again"), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::num(1), Asm::str("once"), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop);
	PlayedMovie played(movieOfFrames({ doActions(program), showFrame() }, 1));
	played.step();
	EXPECT_EQ(played.step(), (Lines{ L"again", L"once" }));
	EXPECT_EQ(played.step(), (Lines{ L"again", L"again" }));
	EXPECT_EQ(played.step(), (Lines{ L"again", L"again", L"again", L"again" }));
}

TEST(MoviePlayerTest, KeysReachClipsAndListenersInPostingOrder)
{
	// The root's own onKeyDown traces; a listener traces the code and whether LEFT is down.
	Asm program;
	program.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("onKeyDown") })
		.defineFunction("", {}).push({ Asm::str("clip") }).op(op::Trace).endFunction().op(op::SetMember)
		.push({ Asm::str("l"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("l") }).op(op::GetVariable).push({ Asm::str("onKeyDown") })
		.defineFunction("", {})
			.push({ Asm::num(0), Asm::str("Key") }).op(op::GetVariable).push({ Asm::str("getCode") }).op(op::CallMethod).op(op::Trace)
			.push({ Asm::str("Key") }).op(op::GetVariable).push({ Asm::str("LEFT") }).op(op::GetMember)
			.push({ Asm::num(1), Asm::str("Key") }).op(op::GetVariable).push({ Asm::str("isDown") }).op(op::CallMethod).op(op::Trace)
		.endFunction().op(op::SetMember)
		.push({ Asm::str("l") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("Key") }).op(op::GetVariable)
		.push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop);
	PlayedMovie played(movieOfFrames({ doActions(program), showFrame() }, 1));
	played.step();
	for (int32_t code : { 37, 65, 300 })
		played.player->postKeyDown(code);
	EXPECT_EQ(played.step(), (Lines{ L"clip", L"37", L"true", L"clip", L"65", L"true", L"clip", L"300", L"true" }));
	played.player->postKeyUp(37);
	played.player->postKeyDown(40);
	EXPECT_EQ(played.step(), (Lines{ L"clip", L"40", L"false" }));

	// Each player has its own key table.
	PlayedMovie other(movieOfFrames({ showFrame() }, 1));
	other.step();
	AsKey* key = checkedCast<AsKey>(static_cast<Object*>(other.player->getGlobal(L"Key").getObject()));
	ASSERT_TRUE(key);
	EXPECT_FALSE(key->isDown(40));
	EXPECT_FALSE(key->isDown(65));
}

// Mouse events reach the clips' own handlers with the position, and the Mouse listeners.
TEST(MoviePlayerTest, MouseEventsReachClipsAndListeners)
{
	Asm program;
	for (const char* handler : { "onMouseMove", "onMouseDown", "onMouseUp" })
		program.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str(handler) })
			.defineFunction("", {}).push({ Asm::str(handler) }).op(op::Trace)
				.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("_xmouse") }).op(op::GetMember).op(op::Trace)
			.endFunction().op(op::SetMember);
	program.push({ Asm::str("l"), Asm::num(0), Asm::str("Object") }).op(op::NewObject).op(op::SetVariable);
	for (const char* handler : { "onMove", "onButtonDown", "onButtonUp" })
		program.push({ Asm::str("l") }).op(op::GetVariable).push({ Asm::str(handler) })
			.defineFunction("", {}).push({ Asm::str(handler) }).op(op::Trace).endFunction().op(op::SetMember);
	program.push({ Asm::str("l") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("Mouse") }).op(op::GetVariable)
		.push({ Asm::str("addListener") }).op(op::CallMethod).op(op::Pop);
	PlayedMovie played(movieOfFrames({ doActions(program), showFrame() }, 1));
	played.step();
	played.player->postMouseMove(10, 20, 0);
	played.player->postMouseDown(11, 21, 1);
	played.player->postMouseUp(12, 22, 1);
	EXPECT_EQ(played.step(), (Lines{ L"onMouseMove", L"10", L"onMove", L"onMouseDown", L"11", L"onButtonDown",
		L"onMouseUp", L"12", L"onButtonUp" }));
	EXPECT_EQ(played.root()->getMouseY(), 22);
}

TEST(MoviePlayerTest, GameGotosByLabel)
{
	Movie movie = movieOfFrames({ doActions(traced("a")), showFrame(), frameLabel("Five"), doActions(traced("b")), showFrame(),
		doActions(traced("c")), showFrame() }, 3);
	PlayedMovie played(movie);
	played.step();
	// Outside a dispatch the jump is made at once; the label is found whatever its case.
	played.player->gotoAndStop(L"five");
	EXPECT_EQ(played.root()->getCurrentFrame(), 1u);
	EXPECT_EQ(played.step(), Lines{ L"b" });
	EXPECT_EQ(played.step(), Lines{});
	EXPECT_EQ(played.root()->getCurrentFrame(), 1u);
	played.player->gotoAndPlay(L"none");
	EXPECT_EQ(played.root()->getCurrentFrame(), 1u);
	EXPECT_FALSE(played.root()->getPlaying());
	played.player->gotoAndPlay(L"Five");
	EXPECT_EQ(played.step(), Lines{});
	EXPECT_EQ(played.step(), Lines{ L"c" });
}

TEST(MoviePlayerTest, GlobalsOfTheGameAndTheClassesAreOnTheGlobalObject)
{
	PlayedMovie played(movieOfFrames({ doActions(traced("x")), showFrame() }, 1));
	played.player->setGlobal(L"Game", ActionValue(7.0f));
	EXPECT_EQ(played.player->getGlobal(L"Game").asNumber(), 7.0f);
	EXPECT_TRUE(played.player->getGlobal(L"nothing").isUndefined());
	for (const wchar_t* name : { L"_root", L"_level0", L"getUrl", L"setInterval", L"clearInterval", L"Key", L"Mouse", L"MovieClip", L"Stage" })
		EXPECT_TRUE(played.player->getGlobal(name).isObject()) << name;
	EXPECT_EQ(played.player->getGlobal(L"_root").getObject(), played.root());
}

TEST(MoviePlayerTest, DestroyedPlayerRunsNothingAndItsNativesDoNothing)
{
	PlayedMovie played(movieOfFrames({ doActions(traced("x")), showFrame() }, 1));
	Ref<ActionFunction> getUrl = played.player->getGlobal(L"getUrl").getFunction();
	ASSERT_TRUE(getUrl);
	played.player->destroy();
	played.step();
	EXPECT_FALSE(played.ran);
	ActionValue args[] = { ActionValue(L"FSCommand:late"), ActionValue(L"") };
	getUrl->callWithArguments(nullptr, nullptr, ActionValueArray(args, 2));
	EXPECT_TRUE(played.fsCommands().empty());
}

// What the interpreter left for clips: PreloadParent gives the parent clip, TypeOf names clips
// "movieclip", and a child's instance name reads as a variable of its parent's code.
TEST(MoviePlayerTest, ScriptsSeeClipsAsClips)
{
	Asm inner;
	inner.defineFunction2("who", 2, 0x80 | 0x08 | 0x20, {}).push({ Asm::reg(1) }).push({ Asm::str("_name") }).op(op::GetMember).op(op::Trace)
		.endFunction()
		.push({ Asm::num(0), Asm::str("who") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("this") }).op(op::GetVariable).op(op::TypeOf).op(op::Trace);
	Asm outer;
	outer.push({ Asm::str("inner") }).op(op::GetVariable).push({ Asm::str("_name") }).op(op::GetMember).op(op::Trace);
	PlaceTag innerPlace;
	innerPlace.depth = 1;
	innerPlace.characterId = 20;
	innerPlace.name = "inner";
	PlaceTag outerPlace;
	outerPlace.depth = 1;
	outerPlace.characterId = 21;
	outerPlace.name = "outer";
	PlayedMovie played(movieOfFrames({ defineSprite(20, 1, { doActions(inner), showFrame() }),
		defineSprite(21, 1, { placeObject(innerPlace), doActions(outer), showFrame() }), placeObject(outerPlace), showFrame() }, 1));
	EXPECT_EQ(played.step(), (Lines{ L"inner", L"outer", L"movieclip" }));
}
