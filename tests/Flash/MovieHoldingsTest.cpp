#include <algorithm>
#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Core/Timer/TimeLimit.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsArray.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/ListenerList.h"
#include "Flash/Action/Classes/Tween.h"
#include "FrameMargins.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;
using korvane::test::withinBound;

// Movies that build as much as their bounds let them (listeners, properties, tweens, objects), on
// the thread's own clock: each stops at its bound with one warning line, and then no frame, nor
// letting go of what it built, nor destroying the movie, takes more than a margin over its limit.

namespace
{

//! target.method(arguments), its result dropped: pushArgs pushes the count of them, the last first.
Asm& call(Asm& a, const char* target, const char* method, int32_t count, const std::function<void(Asm&)>& pushArgs)
{
	pushArgs(a);
	a.push({ Asm::num(float(count)) });
	return var(a, target).push({ Asm::str(method) }).op(op::CallMethod).op(op::Pop);
}

/*! setUp at the first frame, then every frame: when the root's member "phase" is 0, `build` in a
 * loop without end; else `play` once.
 */
Bytes builder(const std::function<void(Asm&)>& setUp, const std::function<void(Asm&)>& build, const std::function<void(Asm&)>& play)
{
	Asm a;
	a.push({ Asm::str("phase"), Asm::num(0) }).op(op::SetVariable);
	setUp(a);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	var(a, "phase").ifTrue("play");
	a.label("build");
	build(a);
	a.jump("build");
	a.label("play");
	play(a);
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

//! The movie of one frame, played on the thread's own clock.
class HoldingMovie : public PlayedMovie
{
public:
	explicit HoldingMovie(const Bytes& actions) : PlayedMovie(movieOfFrames({ actions, showFrame() }, 1))
	{
		checkedCast<ActionVM1>(player->getActionVM())->setClock({});
	}

	//! Frames of building, until one writes a line besides the stops by time or actions; every warning line they wrote.
	Lines build(int32_t frames)
	{
		Lines lines;
		for (int32_t i = 0; i < frames; ++i)
		{
			step();
			lines.insert(lines.end(), warnings.begin(), warnings.end());
			if (!std::all_of(warnings.begin(), warnings.end(), stoppedByTimeOrActions))
				break;
		}
		return lines;
	}

	//! Processor seconds of one frame that plays in the phase given, `before` called first.
	double play(const std::function<void()>& before = {}, float phase = 1.0f)
	{
		root()->setMember(L"phase", ActionValue(phase));
		if (before)
			before();
		const int64_t start = TimeLimit::threadTime();
		step();
		return double(TimeLimit::threadTime() - start) * 1e-9;
	}

	//! Processor seconds of destroying the player.
	double destroy()
	{
		const int64_t start = TimeLimit::threadTime();
		player->destroy();
		const double spent = double(TimeLimit::threadTime() - start) * 1e-9;
		player = nullptr;
		return spent;
	}
};

//! Frames enough to build up to a bound of a list or of an object, however slow the build.
constexpr int32_t c_buildFrames = 1000;

//! The warning lines but the stops by time or by actions.
Lines besidesStops(const Lines& lines)
{
	Lines kept;
	for (const std::wstring& line : lines)
	{
		if (!stoppedByTimeOrActions(line))
			kept.push_back(line);
	}
	return kept;
}

std::wstring stopLine(uint64_t bound, const wchar_t* what)
{
	return L"Script stopped; more than " + std::to_wstring(bound) + L" " + what;
}

struct ListenerCase
{
	const char* name;
	const char* className;
	const char* handler;
	//! Posts events for the next frame.
	std::function<void(FlashMoviePlayer*)> post;
};

const ListenerCase c_listenerCases[] = {
	{ "Key", "Key", "onKeyDown", [](FlashMoviePlayer* player) {
		for (int32_t i = 0; i < 100; ++i)
			player->postKeyDown(32);
	} },
	{ "Mouse", "Mouse", "onButtonDown", [](FlashMoviePlayer* player) {
		for (int32_t i = 0; i < 100; ++i)
			player->postMouseDown(1, 1, 1);
	} },
};

class ListenerBoundTest : public testing::TestWithParam<ListenerCase>
{
};

}

/* The same listener added without end: a copy of the list was walked and each entry called for
 * every event, and removing an object never added built the list anew, however long it was. Now
 * the list stops at its bound; a frame of a hundred events, each calling all its listeners, and
 * of removals of an object never added, stays within a margin of its limit.
 */
TEST_P(ListenerBoundTest, AListStopsAtItsBound)
{
	const ListenerCase& c = GetParam();
	HoldingMovie played(builder(
		[&](Asm& a) {
			// o = {}; o[handler] = function () {}; p = {};
			a.push({ Asm::str("o"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
			var(a, "o").push({ Asm::str(c.handler) }).defineFunction("", {}).endFunction().op(op::SetMember);
			a.push({ Asm::str("p"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
		},
		[&](Asm& a) { call(a, c.className, "addListener", 1, [](Asm& a) { var(a, "o"); }); },
		[&](Asm& a) {
			a.label("remove");
			call(a, c.className, "removeListener", 1, [](Asm& a) { var(a, "p"); });
			a.jump("remove");
		}));
	EXPECT_EQ(besidesStops(played.build(c_buildFrames)), Lines{ stopLine(ListenerList::c_maxListeners, L"listeners in one list") });

	for (int32_t i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(withinBound(played.play([&] { c.post(played.player); }), c_frameBound));
		EXPECT_TRUE(played.ran);
		EXPECT_TRUE(besidesStops(played.warnings).empty());
	}
}

INSTANTIATE_TEST_SUITE_P(Listeners, ListenerBoundTest, testing::ValuesIn(c_listenerCases), caseName<ListenerCase>);

/* for (k in o) over an object of millions of properties made a text value of each, although the
 * stack keeps 65,536. An object stops at its bound of members and properties; a frame of for-in
 * over it without end stays within a margin of its limit.
 */
TEST(MovieHoldingsTest, ForInOverAnObjectAtItsBound)
{
	HoldingMovie played(builder(
		[](Asm& a) {
			// o = {}; function g() {} n = 0;
			a.push({ Asm::str("o"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
			a.defineFunction("g", {}).endFunction();
			a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
		},
		[](Asm& a) {
			// o.addProperty("p" + n, g, null); n++;
			call(a, "o", "addProperty", 3, [](Asm& a) {
				a.push({ Asm::null() });
				var(a, "g");
				var(a.push({ Asm::str("p") }), "n").op(op::Add2);
			});
			var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
		},
		[](Asm& a) {
			// for (k in o) {}, its names dropped with the stack of each call.
			a.defineFunction("names", {});
			var(a, "o").op(op::Enumerate2);
			a.endFunction();
			a.label("again").push({ Asm::num(0), Asm::str("names") }).op(op::CallFunction).op(op::Pop).jump("again");
		}));
	EXPECT_EQ(besidesStops(played.build(c_buildFrames)), Lines{ stopLine(ActionObject::c_maxMembers, L"members and properties in one object") });

	for (int32_t i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(withinBound(played.play(), c_frameBound));
		EXPECT_EQ(besidesStops(played.warnings), Lines{});
	}
}

namespace
{

//! new mx.transitions.Tween(o, "x", mx.transitions.easing.None.easeNone, 0, 100, 1000, true), dropped.
void newTween(Asm& a)
{
	a.push({ Asm::boolean(true), Asm::num(1000), Asm::num(100), Asm::num(0) });
	var(a, "mx").push({ Asm::str("transitions") }).op(op::GetMember).push({ Asm::str("easing") }).op(op::GetMember)
		.push({ Asm::str("None") }).op(op::GetMember).push({ Asm::str("easeNone") }).op(op::GetMember);
	var(a.push({ Asm::str("x") }), "o").push({ Asm::num(7) });
	var(a, "mx").push({ Asm::str("transitions") }).op(op::GetMember).push({ Asm::str("Tween") }).op(op::NewMethod).op(op::Pop);
}

}

/* A million playing tweens were copied and walked every frame, and walked also after the frame's
 * script had been stopped. The frame listeners stop at their bound; frames whose script runs out of
 * time stay within a margin of the limit, and a frame whose script runs to its end moves every
 * tween the list holds.
 */
TEST(MovieHoldingsTest, TweensStopAtTheBoundOfTheFrameListeners)
{
	// In phase 1 a loop without end; in phase 2 nothing.
	// o = {}; o.addProperty("x", Math.max, Math.max): a property whose setter is native.
	HoldingMovie played(builder(
		[](Asm& a) {
			a.push({ Asm::str("o"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
			call(a, "o", "addProperty", 3, [](Asm& a) {
				for (int32_t i = 0; i < 2; ++i)
					var(a, "Math").push({ Asm::str("max") }).op(op::GetMember);
				a.push({ Asm::str("x") });
			});
		},
		[](Asm& a) { newTween(a); },
		[](Asm& a) { var(a, "phase").push({ Asm::num(2) }).op(op::Equals2).ifTrue("quiet").label("again").jump("again").label("quiet"); }));
	Lines lines = played.build(c_buildFrames);
	EXPECT_EQ(besidesStops(lines), Lines{ stopLine(ListenerList::c_maxListeners, L"listeners in one list") });
	ActionContext* context = played.player->getContext();
	EXPECT_EQ(context->getFrameListeners().size(), ListenerList::c_maxListeners);

	// Each frame ends stopped by its time, or by its actions where a fast machine gets through them first (each line
	// written once for the movie); the frame listeners come after that.
	for (int32_t i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(withinBound(played.play(), c_frameBound));
		lines.insert(lines.end(), played.warnings.begin(), played.warnings.end());
	}
	const auto stops = std::count_if(lines.begin(), lines.end(), stoppedByTimeOrActions);
	EXPECT_GE(stops, 1);
	EXPECT_LE(stops, 2);
	const auto started = [&] {
		size_t count = 0;
		for (const ActionContext::FrameListener& entry : context->getFrameListeners())
		{
			const Tween* tween = checkedCast<Tween>(entry.listener.ptr());
			count += tween && tween->getStartTime() >= 0.0f ? 1 : 0;
		}
		return count;
	};
	// On a clock that stands still, so that a slow build moves them all too.
	checkedCast<ActionVM1>(played.player->getActionVM())->setClock([] { return 0.0; });
	EXPECT_TRUE(withinBound(played.play({}, 2.0f), c_frameBound));
	EXPECT_EQ(played.warnings, Lines{});
	EXPECT_EQ(started(), size_t(ListenerList::c_maxListeners));
}

namespace
{

struct DropCase
{
	const char* name;
	std::function<void(Asm&)> setUp;
	std::function<void(Asm&)> link;
	//! The variable that holds the structure.
	const char* holder;
};

const DropCase c_dropCases[] = {
	// c = {next: c}
	{ "chain", [](Asm& a) { a.push({ Asm::str("c"), Asm::null() }).op(op::SetVariable); },
		[](Asm& a) { var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable); },
		"c" },
	// a.push({})
	{ "array of objects", [](Asm& a) { a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable); },
		[](Asm& a) { call(a, "a", "push", 1, [](Asm& a) { a.push({ Asm::num(0) }).op(op::InitObject); }); },
		"a" },
};

class DropTest : public testing::TestWithParam<DropCase>
{
};

const std::wstring c_objectStop = stopLine(ActionContext::c_maxObjects, L"script objects in one movie");

//! Frames enough to build a structure up to the bound of objects, however slow the build.
constexpr int32_t c_objectBuildFrames = 10000;

//! Frames of building until the movie stops at its bound of objects; the warning lines, once each.
Lines buildToTheBound(HoldingMovie& played)
{
	Lines lines;
	for (int32_t i = 0; i < c_objectBuildFrames && played.player->getContext()->getObjectCount() < int32_t(ActionContext::c_maxObjects); ++i)
	{
		played.step();
		for (const std::wstring& line : besidesStops(played.warnings))
			lines.push_back(line);
	}
	return lines;
}

}

/* Letting go of the last reference to a structure of a million objects destroyed it inside the
 * action, for over a second. Now the movie stops at its bound of objects, and a frame that lets
 * go of all of them stays within a margin of its limit: what it has no time left for goes over
 * the frames that follow.
 */
TEST_P(DropTest, ALargeStructureGoesOverFrames)
{
	const DropCase& c = GetParam();
	HoldingMovie played(builder(c.setUp, c.link, [&](Asm& a) { a.push({ Asm::str(c.holder), Asm::null() }).op(op::SetVariable); }));
	EXPECT_EQ(buildToTheBound(played), Lines{ c_objectStop });
	ActionContext* context = played.player->getContext();
	ASSERT_GE(context->getObjectCount(), int32_t(ActionContext::c_maxObjects));

	EXPECT_TRUE(withinBound(played.play(), c_frameBound));
	int32_t frames = 0;
	for (; frames < 1000 && context->getObjectCount() > 100; ++frames)
	{
		const int64_t start = TimeLimit::threadTime();
		played.step();
		EXPECT_TRUE(withinBound(double(TimeLimit::threadTime() - start) * 1e-9, c_frameBound));
	}
	// The frames after the first destroyed what it had no time for (none, on a machine fast enough to
	// destroy them all within the first).
	EXPECT_LE(context->getObjectCount(), 100);
}

INSTANTIATE_TEST_SUITE_P(Structures, DropTest, testing::ValuesIn(c_dropCases), caseName<DropCase>);

/* Destroying a movie that held a cycle of a million objects took over a second. The movie stops
 * at its bound of objects; destroying it with a cycle that large stays within its margin, and
 * what it had no time for goes at the frames after, here those drained by hand.
 */
TEST(MovieHoldingsTest, DestroyingAMovieThatHoldsACycleAtTheBound)
{
	// first = {}; c = first; then c = {next: c} without end; at play, first.next = c; c = first = null.
	HoldingMovie played(builder(
		[](Asm& a) {
			a.push({ Asm::str("first"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
			var(a.push({ Asm::str("c") }), "first").op(op::SetVariable);
		},
		[](Asm& a) { var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable); },
		[](Asm& a) {
			var(var(a, "first").push({ Asm::str("next") }), "c").op(op::SetMember);
			a.push({ Asm::str("c"), Asm::null() }).op(op::SetVariable).push({ Asm::str("first"), Asm::null() }).op(op::SetVariable);
		}));
	EXPECT_EQ(buildToTheBound(played), Lines{ c_objectStop });
	EXPECT_TRUE(withinBound(played.play(), c_frameBound));
	const Ref<ActionContext> context = played.player->getContext();
	ASSERT_GE(context->getObjectCount(), int32_t(ActionContext::c_maxObjects) - 10);

	EXPECT_TRUE(withinBound(played.destroy(), c_destroyBound));
	EXPECT_GT(context->getObjectCount(), 0);
	bool drained = false;
	for (int32_t i = 0; i < 1000 && !drained; ++i)
	{
		const ActionObject::ReleaseTime releaseTime(FlashMoviePlayer::c_frameReleaseTime);
		drained = ActionObject::drainLeftReleases();
	}
	EXPECT_TRUE(drained);
	EXPECT_EQ(context->getObjectCount(), 0);
}

/* What a movie's objects hold is counted as it changes: members, properties and elements made
 * every way a script makes them go back to nothing once the objects are gone, so that a movie
 * that lets go of what it made never runs into its bounds.
 */
TEST(MovieHoldingsTest, CountsFollowWhatObjectsHold)
{
	AsArray::getInstance();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	{
		ActionContext::ObjectScope scope(context);
		Ref<ActionObject> o = new ActionObject(AsObject::getInstance());
		o->setMember(L"a", ActionValue(1.0f));
		o->setMember(L"a", ActionValue(2.0f));
		o->setMember(L"b", ActionValue(o));
		o->addProperty(L"p", nullptr, nullptr);
		o->addProperty(L"p", nullptr, nullptr);
		o->deleteMember(L"a");
		EXPECT_EQ(context->getMemberCount(), 3u);

		Ref<Array> array = new Array();
		const ActionValue values[] = { ActionValue(1.0f), ActionValue(L"x"), ActionValue(o), ActionValue(3.0f) };
		for (const ActionValue& value : values)
			array->push(value);
		array->unshift(values, 4);
		array->pop();
		array->shift();
		EXPECT_EQ(context->getElementCount(), 6u);
		Ref<Array> removed = array->splice(1, 2, values, 3);
		EXPECT_EQ(context->getElementCount(), 9u);
		Ref<Array> copies = array->concat(values, 4);
		Ref<Array> slice = array->slice(1, 3);
		EXPECT_EQ(context->getElementCount(), 9u + 11u + 2u);
		array->sortValues([](const ActionValue& a, const ActionValue& b) { return a.asNumber() < b.asNumber(); });
		array->setMember(L"extra", ActionValue(array));
		EXPECT_EQ(context->getElementCount(), 22u);
		o->clearMembers();
		array->dropReferences();
		EXPECT_EQ(context->getElementCount(), 15u);
	}
	EXPECT_EQ(context->getObjectCount(), 0);
	EXPECT_EQ(context->getMemberCount(), 0u);
	EXPECT_EQ(context->getElementCount(), 0u);
}
