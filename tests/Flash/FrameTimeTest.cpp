#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionVM1.h"
#include "FrameMargins.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::test::withinBound;

// Work inside one action or one native call, measured on the thread's own clock: a movie frame
// whose actions each cost much (a long text walked, a long display list searched) stops within a
// margin of its time limit, or earlier at its work budget, however little its actions are charged.

namespace
{

const std::wstring c_workStop = L"Script stopped; more than 16777216 units of text and array work in one execution";

//! Processor seconds a frame that splits the longest text may take: far below the minute the search took.
constexpr double c_splitBound = 5.0;

/*! s = a text of `length` code units, doubled from "a"; t = s + "", an equal text of its own;
 * o = a plain object.
 */
template <int32_t length>
void longTexts(Asm& a)
{
	a.push({ Asm::str("s"), Asm::str("a") }).op(op::SetVariable);
	for (int32_t made = 1; made < length; made *= 2)
	{
		a.push({ Asm::str("s") });
		var(var(a, "s"), "s").op(op::Add2).op(op::SetVariable);
	}
	a.push({ Asm::str("t") });
	var(a, "s").push({ Asm::str("") }).op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("o"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
}

//! A quarter of a million code units, and the longest text a script may build.
constexpr auto c_text = &longTexts<262144>;
constexpr auto c_longestText = &longTexts<int32_t(ActionValue::c_maxTextLength)>;

//! result = target.method(arguments): pushArgs pushes the count of them, the last first.
void callMethodInto(Asm& a, const char* result, const char* target, const char* method, int32_t count, const std::function<void(Asm&)>& pushArgs)
{
	a.push({ Asm::str(result) });
	pushArgs(a);
	a.push({ Asm::num(float(count)) });
	var(a, target).push({ Asm::str(method) }).op(op::CallMethod).op(op::SetVariable);
}

//! r = target.method(arguments), as callMethodInto.
void callMethod(Asm& a, const char* target, const char* method, int32_t count, const std::function<void(Asm&)>& pushArgs = [](Asm&) {})
{
	callMethodInto(a, "r", target, method, count, pushArgs);
}

//! d = the first length - 1 code units of s, then "b": a delimiter that almost matches all along s.
template <int32_t length>
void almostMatching(Asm& a)
{
	callMethodInto(a, "d", "s", "substr", 2, [](Asm& a) { a.push({ Asm::num(float(length - 1)), Asm::num(0) }); });
	a.push({ Asm::str("d") });
	var(a, "d").push({ Asm::str("b") }).op(op::Add2).op(op::SetVariable);
}

//! Two texts of 200 code units pushed and compared, then dropped: actions on the stack alone, and charged nothing.
void compareShortTexts(Asm& a)
{
	const std::string text(200, 'a');
	a.push({ Asm::str(text), Asm::str(text) }).op(op::StringEquals).op(op::Pop);
}

struct FrameCase
{
	const char* name;
	std::function<void(Asm&)> setUp;
	//! The costly step: repeated the given number of times in a row, or in a loop without end when 0.
	std::function<void(Asm&)> step;
	int32_t repeat;
	/*! How the frame ends: it runs to its end, or its time stops it, or (steps charged as work)
	 * its work budget does, or its time where a slow build reaches that first; or (steps that cost
	 * little now) its time, or its budget of actions where a fast machine gets through that first.
	 */
	enum Ends { Runs, TimeStop, AnyStop, TimeOrActionStop } ends;
};

/* Each case ran far past its limit before the interpreter looked at the clock before every
 * action: the actions copied the text they read, and the clock was read every 4,096 actions. The
 * straight runs are 20 times as long, on a text 4 times as long, as the frames of 100 actions on
 * a quarter of a million code units that must stay within the margin.
 */
const FrameCase c_textCases[] = {
	// Straight runs of actions on the text: a length is read without a copy, a text stays itself.
	{ "StringLength", c_longestText, [](Asm& a) { var(a, "s").op(op::StringLength).op(op::Pop); }, 2000, FrameCase::Runs },
	{ "ToString", c_longestText, [](Asm& a) { var(a, "s").op(op::ToString).op(op::Pop); }, 2000, FrameCase::Runs },
	// Comparisons of two equal long texts walk them whole, and a long name is copied: work of the script.
	{ "Equals2", c_longestText, [](Asm& a) { var(var(a, "s"), "t").op(op::Equals2).op(op::Pop); }, 2000, FrameCase::AnyStop },
	{ "StringEquals", c_longestText, [](Asm& a) { var(var(a, "s"), "t").op(op::StringEquals).op(op::Pop); }, 2000, FrameCase::AnyStop },
	{ "StringLess", c_longestText, [](Asm& a) { var(var(a, "s"), "t").op(op::StringLess).op(op::Pop); }, 2000, FrameCase::AnyStop },
	{ "Less2", c_longestText, [](Asm& a) { var(var(a, "s"), "t").op(op::Less2).op(op::Pop); }, 2000, FrameCase::AnyStop },
	{ "StringExtract", c_longestText, [](Asm& a) {
		var(a, "s").push({ Asm::num(0), Asm::num(float(ActionValue::c_maxTextLength)) }).op(op::StringExtract).op(op::Pop); }, 2000, FrameCase::AnyStop },
	{ "CallMethod by a long name", c_longestText, [](Asm& a) {
		var(var(a.push({ Asm::num(0) }), "o"), "s").op(op::CallMethod).op(op::Pop); }, 2000, FrameCase::AnyStop },
	{ "SetMember by a long name", c_longestText, [](Asm& a) { var(var(a, "o"), "s").push({ Asm::num(1) }).op(op::SetMember); }, 2000, FrameCase::AnyStop },
	{ "SetVariable by a long name", c_longestText, [](Asm& a) { var(a, "s").push({ Asm::num(1) }).op(op::SetVariable); }, 2000, FrameCase::AnyStop },
	// The frames that must stay within the margin.
	{ "100 StringLength", c_text, [](Asm& a) { var(a, "s").op(op::StringLength).op(op::Pop); }, 100, FrameCase::Runs },
	{ "100 ToString", c_text, [](Asm& a) { var(a, "s").op(op::ToString).op(op::Pop); }, 100, FrameCase::Runs },
	{ "100 Equals2", c_text, [](Asm& a) { var(var(a, "s"), "t").op(op::Equals2).op(op::Pop); }, 100, FrameCase::AnyStop },
	{ "100 StringLess", c_text, [](Asm& a) { var(var(a, "s"), "t").op(op::StringLess).op(op::Pop); }, 100, FrameCase::AnyStop },
	{ "100 CallMethod by a long name", c_text, [](Asm& a) {
		var(var(a.push({ Asm::num(0) }), "o"), "s").op(op::CallMethod).op(op::Pop); }, 100, FrameCase::AnyStop },
	// Loops without end.
	{ "StringLength in a loop", c_longestText, [](Asm& a) { var(a, "s").op(op::StringLength).op(op::Pop); }, 0, FrameCase::TimeOrActionStop },
	{ "ToString in a loop", c_longestText, [](Asm& a) { var(a, "s").op(op::ToString).op(op::Pop); }, 0, FrameCase::TimeOrActionStop },
	{ "Equals2 in a loop", c_longestText, [](Asm& a) { var(var(a, "s"), "t").op(op::Equals2).op(op::Pop); }, 0, FrameCase::AnyStop },
	{ "trace in a loop", c_longestText, [](Asm& a) { var(a, "s").op(op::Trace); }, 0, FrameCase::TimeOrActionStop },
	{ "CallMethod by a long name in a loop", c_longestText, [](Asm& a) {
		var(var(a.push({ Asm::num(0) }), "o"), "s").op(op::CallMethod).op(op::Pop); }, 0, FrameCase::AnyStop },
	// o.addProperty("p", function () { s.length; … 100 times }, null); then o.p without end.
	{ "a getter in a loop", [](Asm& a) {
		c_longestText(a);
		a.push({ Asm::null() }).defineFunction("", {});
		for (int32_t i = 0; i < 100; ++i)
			var(a, "s").op(op::StringLength).op(op::Pop);
		a.endFunction().push({ Asm::str("p"), Asm::num(3) });
		var(a, "o").push({ Asm::str("addProperty") }).op(op::CallMethod).op(op::Pop); },
		[](Asm& a) { var(a, "o").push({ Asm::str("p") }).op(op::GetMember).op(op::Pop); }, 0, FrameCase::TimeOrActionStop },
	// Natives over the text, without end: the box of the text each call makes, and the text it hands back, are work.
	{ "charAt", c_longestText, [](Asm& a) { callMethod(a, "s", "charAt", 1, [](Asm& a) { a.push({ Asm::num(7) }); }); }, 0, FrameCase::AnyStop },
	{ "toUpperCase", c_longestText, [](Asm& a) { callMethod(a, "s", "toUpperCase", 0); }, 0, FrameCase::AnyStop },
	{ "split at nothing", c_longestText, [](Asm& a) { callMethod(a, "s", "split", 1, [](Asm& a) { a.push({ Asm::str("") }); }); }, 0, FrameCase::AnyStop },
	{ "concat", c_text, [](Asm& a) { callMethod(a, "s", "concat", 2, [](Asm& a) { var(var(a, "t"), "t"); }); }, 0, FrameCase::AnyStop },
	// A search that compared the delimiter at every position of the text took 1.5 s a call.
	{ "split at a delimiter that almost matches", [](Asm& a) { c_text(a); almostMatching<131072>(a); },
		[](Asm& a) { callMethod(a, "s", "split", 1, [](Asm& a) { var(a, "d"); }); }, 0, FrameCase::AnyStop },
	// Pushes that name a constant of 60,000 code units 4,000 times each: a copy each time.
	{ "push of a long constant", [](Asm& a) { a.constantPool({ std::string(60000, 'a') }); },
		[](Asm& a) {
			std::vector<uint8_t> items;
			for (int32_t i = 0; i < 4000; ++i)
				items.insert(items.end(), { 8, 0 });
			a.raw(0x96, items);
		}, 0, FrameCase::AnyStop },
	// Cheap actions that reach nothing beyond the stack: only the interpreter's own looks stop them.
	{ "cheap actions in a loop", [](Asm&) {}, compareShortTexts, 0, FrameCase::TimeStop },
};

class FrameTimeTest : public testing::TestWithParam<FrameCase>
{
};

//! The frame's set-up, then its costly steps, then trace("after").
Bytes frameOf(const FrameCase& c)
{
	Asm a;
	c.setUp(a);
	if (c.repeat == 0)
		a.label("again");
	for (int32_t i = 0; i < std::max(c.repeat, 1); ++i)
		c.step(a);
	if (c.repeat == 0)
		a.jump("again");
	a.push({ Asm::str("after") }).op(op::Trace);
	return doActions(a);
}

//! Whether the line stops the frame as the case may end.
bool stopsAsItMay(FrameCase::Ends ends, const std::wstring& stop)
{
	if (ends == FrameCase::TimeStop)
		return stop == c_timeStop;
	if (ends == FrameCase::TimeOrActionStop)
		return stop == c_timeStop || stop == c_actionStop;
	return stop == c_timeStop || stop == c_workStop;
}

//! Plays the movie's next frame with the interpreter on the given clock, else the thread's own; the processor seconds it took.
double playFrame(PlayedMovie& played, ActionVM1::Clock clock = {})
{
	checkedCast<ActionVM1>(played.player->getActionVM())->setClock(std::move(clock));
	const int64_t start = TimeLimit::threadTime();
	played.step();
	return double(TimeLimit::threadTime() - start) * 1e-9;
}

}

TEST_P(FrameTimeTest, AFrameStopsWithinAMarginOfItsLimit)
{
	const FrameCase& c = GetParam();
	PlayedMovie played(movieOfFrames({ frameOf(c), showFrame() }, 1));
	// A frame meant to run to its end does so on a clock that stands still, so that a slow build is not
	// stopped by time on the way; its processor time is bounded all the same: 2,000 actions on the
	// longest text take a few hundredths of a second, far below what copying the text at each would.
	const double spent = c.ends == FrameCase::Runs ? playFrame(played, [] { return 0.0; }) : playFrame(played);
	EXPECT_TRUE(played.ran);
	EXPECT_TRUE(withinBound(spent, c_frameBound));
	if (c.ends == FrameCase::Runs)
	{
		EXPECT_EQ(played.traces, Lines{ L"after" });
		EXPECT_TRUE(played.warnings.empty());
		return;
	}
	EXPECT_TRUE(played.traces.empty() || played.traces.back() != L"after");
	ASSERT_FALSE(played.warnings.empty());
	const std::wstring& stop = played.warnings.back();
	EXPECT_TRUE(stopsAsItMay(c.ends, stop)) << stop;
}

INSTANTIATE_TEST_SUITE_P(LongTexts, FrameTimeTest, testing::ValuesIn(c_textCases), caseName<FrameCase>);

namespace
{

//! Traces r.length and the length of each of r's first `count` elements.
void tracePieces(Asm& a, int32_t count)
{
	var(a, "r").push({ Asm::str("length") }).op(op::GetMember).op(op::Trace);
	for (int32_t i = 0; i < count; ++i)
		var(a, "r").push({ Asm::num(float(i)) }).op(op::GetMember).op(op::StringLength).op(op::Trace);
}

}

/* The longest text, split at a delimiter half as long that almost matches it all along, took a
 * minute. Now each frame runs to its end with the pieces: none where the delimiter is not found,
 * two where it is ("a" + d + "tail" holds d once, at its second code unit). The interpreter's
 * clock stands still, so that a slow build is not stopped by time on the way: the frames' own
 * processor time is bounded, far above what their work takes on a loaded machine.
 */
TEST(FrameSearchTest, ASplitAtALongDelimiterThatAlmostMatchesFinishesInItsFrame)
{
	Asm first;
	c_longestText(first);
	almostMatching<int32_t(ActionValue::c_maxTextLength / 2)>(first);
	callMethod(first, "s", "split", 1, [](Asm& a) { var(a, "d"); });
	tracePieces(first, 1);
	Asm second;
	callMethodInto(second, "t", "d", "concat", 1, [](Asm& a) { a.push({ Asm::str("tail") }); });
	second.push({ Asm::str("t"), Asm::str("a") });
	var(second, "t").op(op::Add2).op(op::SetVariable);
	callMethod(second, "t", "split", 1, [](Asm& a) { var(a, "d"); });
	tracePieces(second, 2);
	PlayedMovie played(movieOfFrames({ doActions(first), showFrame(), doActions(second), showFrame() }, 2));
	const Lines expected[] = { { L"1", L"1048576" }, { L"2", L"1", L"4" } };
	for (const Lines& traces : expected)
	{
		const double spent = playFrame(played, [] { return 0.0; });
		EXPECT_TRUE(played.ran);
		EXPECT_TRUE(withinBound(spent, c_splitBound));
		EXPECT_TRUE(played.warnings.empty());
		EXPECT_EQ(played.traces, traces);
	}
}

/* A jump to a label compared it, lowered into a copy, with the label of every frame: the longest
 * text asked of a thousand frames took a second a jump. A loop of such jumps stops at its limit.
 */
TEST(FrameSearchTest, JumpsToALongLabelAmongManyFramesStopAtTheirLimit)
{
	constexpr int32_t frameCount = 1000;
	Asm a;
	c_longestText(a);
	a.label("again");
	var(a, "s").gotoFrame2(false);
	a.jump("again");
	std::vector<Bytes> tags = { doActions(a) };
	for (int32_t i = 0; i < frameCount; ++i)
	{
		tags.push_back(frameLabel("f" + std::to_string(i)));
		tags.push_back(showFrame());
	}
	PlayedMovie played(movieOfFrames(tags, frameCount));
	const double spent = playFrame(played);
	EXPECT_TRUE(played.ran);
	EXPECT_TRUE(withinBound(spent, c_frameBound));
	ASSERT_FALSE(played.warnings.empty());
	EXPECT_EQ(played.warnings.back(), c_timeStop);
}

/*! A loop of cheap actions on the stack alone, on a clock that moves 1 ms at each reading: the
 * interpreter reads it every so many actions, and the time limit stops the loop, which charges no
 * work and calls nothing, long before its 20 million actions are up.
 */
TEST(FrameLookTest, ALoopOfCheapActionsStopsAtItsTimeOnTheInterpretersClock)
{
	Asm a;
	a.label("again").push({ Asm::num(1) }).op(op::Pop).jump("again");
	PlayedMovie played(movieOfFrames({ doActions(a), showFrame() }, 1));
	double now = 0.0;
	checkedCast<ActionVM1>(played.player->getActionVM())->setClock([&] { return now += 0.001; });
	played.step();
	EXPECT_TRUE(played.ran);
	EXPECT_EQ(played.warnings, Lines{ c_timeStop });
}

namespace
{

//! Clips on the root's display list, each an instance of one empty sprite named "c0", "c1" … by depth.
constexpr int32_t c_clipCount = 30000;

//! The empty sprite and the clips, placed by the first frame; the actions in the second.
Movie clipsMovie(const Bytes& actions)
{
	std::vector<Bytes> tags = { defineSprite(2, 1, { showFrame() }) };
	for (int32_t i = 0; i < c_clipCount; ++i)
	{
		PlaceTag place;
		place.depth = uint16_t(i + 1);
		place.characterId = 2;
		place.name = "c" + std::to_string(i);
		tags.push_back(placeObject(place));
	}
	tags.push_back(showFrame());
	tags.push_back(actions);
	tags.push_back(showFrame());
	return movieOfFrames(tags, 2);
}

const std::string c_lastClip = "c" + std::to_string(c_clipCount - 1);

/* Loops over a long display list: each lookup of a name scanned every clip's name before the
 * names were indexed, and bounds walk every clip.
 */
const FrameCase c_clipCases[] = {
	{ "lookup of the deepest clip", [](Asm&) {}, [](Asm& a) { var(a, c_lastClip.c_str()).op(op::Pop); }, 0, FrameCase::TimeOrActionStop },
	{ "lookup of a name no clip has", [](Asm&) {}, [](Asm& a) { var(a, "missing").op(op::Pop); }, 0, FrameCase::TimeStop },
	{ "_width", [](Asm&) {}, [](Asm& a) { var(a, "this").push({ Asm::str("_width") }).op(op::GetMember).op(op::Pop); }, 0, FrameCase::TimeStop },
	{ "hitTest", [](Asm&) {}, [](Asm& a) {
		callMethod(a, "this", "hitTest", 3, [](Asm& a) { a.push({ Asm::boolean(true), Asm::num(1), Asm::num(1) }); }); }, 0, FrameCase::TimeStop },
	{ "swapDepths", [](Asm&) {}, [](Asm& a) {
		callMethod(a, "c0", "swapDepths", 1, [](Asm& a) { var(a, c_lastClip.c_str()); }); }, 0, FrameCase::TimeStop },
};

class ClipListTimeTest : public testing::TestWithParam<FrameCase>
{
};

}

TEST_P(ClipListTimeTest, AFrameStopsWithinAMarginOfItsLimit)
{
	PlayedMovie played(clipsMovie(frameOf(GetParam())));
	ASSERT_EQ(played.root()->getDisplayList().getLayers().size(), size_t(c_clipCount));
	// The clips' first frame, with their load events, runs no script of the movie's.
	played.step();
	ASSERT_TRUE(played.warnings.empty());
	const double spent = playFrame(played);
	EXPECT_TRUE(played.ran);
	EXPECT_TRUE(withinBound(spent, c_frameBound));
	EXPECT_TRUE(played.traces.empty());
	ASSERT_EQ(played.warnings.size(), 1u);
	EXPECT_TRUE(stopsAsItMay(GetParam().ends, played.warnings[0])) << played.warnings[0];
}

INSTANTIATE_TEST_SUITE_P(Clips, ClipListTimeTest, testing::ValuesIn(c_clipCases), caseName<FrameCase>);
