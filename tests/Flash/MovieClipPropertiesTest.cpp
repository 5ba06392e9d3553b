/*
 * Plays small movies assembled in memory whose frame scripts read, write and call movie clip
 * members, then compares the trace lines, log messages and final clip state with fixed
 * expectations. Small helpers append stack actions to an Asm, a movie builder wraps that script in
 * the first frame, and PlayedMovie.step() runs one frame and returns its traces. Operands go on
 * the stack in the order an action needs them, so the push order in the helpers matters. Scripts
 * count frames from 1, while getCurrentFrame() counts from 0, which is why the expected numbers
 * differ by one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

namespace
{

//! trace(this[name]) through the MovieClip member.
Asm& get(Asm& a, const char* name, const char* clip = "this")
{
	// GetVariable turns the clip's name into the object, which has to lie below the member name
	// when GetMember runs. Trace consumes the value, so the stack ends as it began and calls can
	// be chained.
	return a.push({ Asm::str(clip) }).op(op::GetVariable).push({ Asm::str(name) }).op(op::GetMember).op(op::Trace);
}

//! this[name] = value through the MovieClip member.
Asm& set(Asm& a, const char* name, const Asm::Item& value, const char* clip = "this")
{
	// SetMember needs object, name and value in this order, the value on top, and leaves no result
	// to pop.
	return a.push({ Asm::str(clip) }).op(op::GetVariable).push({ Asm::str(name), value }).op(op::SetMember);
}

//! trace(GetProperty(index)) of the target; the target operand is ignored. An index the action
//! does not read pushes nothing, so "below" is traced instead.
Asm& getProperty(Asm& a, int32_t index)
{
	// For an index that is read, Trace takes the value and the last Pop removes the unused
	// "below".
	return a.push({ Asm::str("below"), Asm::str("ignored"), Asm::num(float(index)) }).op(op::GetProperty).op(op::Trace).op(op::Pop);
}

// Writes by property index where set() writes by member name, so a case can write through one path
// and read through the other. The operands are target, index and value, and the action runs on the
// script's current target.
Asm& setProperty(Asm& a, int32_t index, float value)
{
	return a.push({ Asm::str("ignored"), Asm::num(float(index)), Asm::num(value) }).op(op::SetProperty);
}

// One row of the table: a script and the exact sequence of lines it must trace. A script that
// traces one line more or less than listed fails the case.
struct PropertyCase
{
	const char* name;
	// Appends its actions to the Asm it is given; the closing end action is added later by
	// propertyMovie, so a script must not add one.
	std::function<void(Asm&)> script;
	//! Trace texts; one that starts with '~' is a number compared within 0.001.
	Lines traces;
};

// Round trips on the root clip (frame actions run with it as the target), which shows a shape of
// 10 by 5 pixels and a child clip "kid" with nothing in it; the root has three frames.
const PropertyCase c_cases[] = {
	{ "_x", [](Asm& a) { set(a, "_x", Asm::num(10)); get(a, "_x"); getProperty(a, 0);
		// Both paths must reach the same state: 10 written by name reads back as 10 by index, and
		// 12.5 written by index reads back as 12.5 by name.
		setProperty(a, 0, 12.5f); get(a, "_x"); getProperty(a, 0); },
		{ L"10", L"10", L"12.5", L"12.5" } },
	{ "_y", [](Asm& a) { set(a, "_y", Asm::num(7)); get(a, "_y"); getProperty(a, 1); setProperty(a, 1, -3); get(a, "_y"); },
		{ L"7", L"7", L"-3" } },
	{ "_xscale and _yscale", [](Asm& a) { set(a, "_xscale", Asm::num(50)); get(a, "_xscale"); getProperty(a, 2);
		setProperty(a, 3, 200); get(a, "_yscale"); getProperty(a, 3); },
		{ L"50", L"50", L"200", L"200" } },
	{ "_rotation", [](Asm& a) { set(a, "_rotation", Asm::num(30)); get(a, "_rotation"); get(a, "_xscale"); getProperty(a, 10); },
		{ L"~30", L"~100", L"below" } },
	{ "_x keeps rotation and scale", [](Asm& a) { set(a, "_rotation", Asm::num(90)); set(a, "_xscale", Asm::num(200));
		set(a, "_x", Asm::num(10)); get(a, "_rotation"); get(a, "_xscale"); get(a, "_x"); },
		{ L"~90", L"~200", L"10" } },
	{ "negative _xscale turns the clip", [](Asm& a) { set(a, "_xscale", Asm::num(-100)); get(a, "_xscale"); get(a, "_rotation"); },
		{ L"~100", L"~180" } },
	{ "_alpha", [](Asm& a) { set(a, "_alpha", Asm::num(50)); get(a, "_alpha"); getProperty(a, 6); },
		{ L"50", L"1" } },
	{ "_visible", [](Asm& a) { set(a, "_visible", Asm::boolean(false)); get(a, "_visible"); getProperty(a, 7);
		set(a, "_visible", Asm::num(1)); get(a, "_visible"); },
		{ L"false", L"true", L"true" } },
	{ "_currentframe", [](Asm& a) { get(a, "_currentframe"); getProperty(a, 4); set(a, "_currentframe", Asm::num(0));
		// Every read gives 1, even after the write of 3, because a jump made by the clip's own
		// script is carried out only after the script has run.
		setProperty(a, 4, 3); get(a, "_currentframe"); set(a, "_currentframe", Asm::num(3)); get(a, "_currentframe"); },
		{ L"1", L"1", L"1", L"1" } },
	{ "_totalframes", [](Asm& a) { get(a, "_totalframes"); getProperty(a, 5); get(a, "_framesloaded"); },
		{ L"undefined", L"3", L"3" } },
	{ "_name", [](Asm& a) { get(a, "_name"); set(a, "_name", Asm::str("hero")); get(a, "_name"); set(a, "_name", Asm::num(1.5f));
		get(a, "_name"); get(a, "_name", "kid"); getProperty(a, 13); },
		{ L"", L"hero", L"1.5", L"kid", L"below" } },
	{ "_target", [](Asm& a) { get(a, "_target"); getProperty(a, 11); }, { L"undefined", L"below" } },
	{ "_parent", [](Asm& a) {
		// StrictEquals traces true only if the parent of "kid" is the root clip itself. The root
		// has no parent and traces null.
		a.push({ Asm::str("kid") }).op(op::GetVariable).push({ Asm::str("_parent") }).op(op::GetMember)
			.push({ Asm::str("_root") }).op(op::GetVariable).op(op::StrictEquals).op(op::Trace);
		get(a, "_parent"); },
		{ L"true", L"null" } },
	{ "_width and _height", [](Asm& a) { get(a, "_width"); get(a, "_height"); getProperty(a, 8); set(a, "_width", Asm::num(20));
		get(a, "_width"); get(a, "_xscale"); getProperty(a, 9); },
		{ L"10", L"5", L"10", L"~20", L"~200", L"5" } },
	{ "_width of an empty clip", [](Asm& a) { set(a, "_width", Asm::num(50), "kid"); get(a, "_xscale", "kid"); get(a, "_width", "kid"); },
		{ L"100", L"-inf" } },
	{ "_quality and mouse", [](Asm& a) { get(a, "_quality"); get(a, "_xmouse"); set(a, "_quality", Asm::str("LOW")); get(a, "_quality"); },
		{ L"BEST", L"0", L"BEST" } },
};

class PropertyTest : public testing::TestWithParam<PropertyCase>
{
};

// Builds the stage that the expected values of the table depend on: changing the shape's size, the
// name "kid" or the number of frames changes what the cases trace.
Movie propertyMovie(const Asm& script)
{
	PlaceTag kid;
	kid.depth = 2;
	kid.characterId = 20;
	kid.name = "kid";
	PlaceTag shape;
	shape.depth = 1;
	shape.characterId = 1;
	// Shape coordinates are in twips, 20 to a pixel, so 200 by 100 is the 10 by 5 pixels read as
	// _width and _height. The script belongs to the first frame, after both placements, so "kid"
	// exists when it runs. The end action goes onto a copy because the parameter is const.
	return movieOfFrames({ rectangleShape(1, 0, 0, 200, 100, { 1, 2, 3, 255 }), defineSprite(20, 1, { showFrame() }),
		placeObject(shape), placeObject(kid), doAction(Asm(script).end().code()), showFrame(), showFrame(), showFrame() }, 3);
}

}

TEST_P(PropertyTest, RoundTrips)
{
	const PropertyCase& c = GetParam();
	Asm script;
	c.script(script);
	PlayedMovie played(propertyMovie(script));
	const Lines traces = played.step();
	// Has to be an ASSERT: the loop below indexes c.traces by the position in traces and would run
	// past its end if the script traced too much.
	ASSERT_EQ(traces.size(), c.traces.size()) << testing::PrintToString(traces);
	for (size_t i = 0; i < traces.size(); ++i)
	{
		// The mark is cut off before the conversion, so "~30" accepts 30.0005 but not 30.01. A
		// trace that is no number, such as "undefined", makes std::stof throw and fails the case.
		if (!c.traces[i].empty() && c.traces[i][0] == L'~')
			EXPECT_NEAR(std::stof(traces[i]), std::stof(c.traces[i].substr(1)), 0.001f) << i;
		else
			EXPECT_EQ(traces[i], c.traces[i]) << i;
	}
}

// Each row becomes a test with a movie of its own, so a clip changed by one row never reaches the
// next.
INSTANTIATE_TEST_SUITE_P(Properties, PropertyTest, testing::ValuesIn(c_cases), caseName<PropertyCase>);

// SetProperty writes positions as pixels times 20 and scales as percent over 100, to the last bit:
// 5/7 is a number whose division by 0.05 and multiplication by 20 differ.
TEST(MovieClipTest, SetPropertyWritesTwipsAndScalesExactly)
{
	const float value = 5.0f / 7.0f;
	Asm script;
	setProperty(script, 0, value);
	// The four values all differ, so a write that lands on the wrong axis or in the wrong matrix
	// cell fails below.
	setProperty(script, 1, -value);
	setProperty(script, 2, value);
	setProperty(script, 3, 3.0f * value);
	PlayedMovie played(propertyMovie(script));
	played.step();
	const Matrix33& transform = played.root()->getTransform();
	// EXPECT_EQ on floats allows no rounding difference, so the expected values must be computed
	// with the same operations in the same order as the writes. Cells 2 and 5 hold the position, 0
	// and 4 the scales.
	EXPECT_EQ(transform[2], value * 20.0f);
	EXPECT_EQ(transform[5], -value * 20.0f);
	EXPECT_EQ(transform[0], value / 100.0f);
	EXPECT_EQ(transform[4], 3.0f * value / 100.0f);
}

// A jump made by a frame script of the clip itself waits for the end of the dispatch and skips
// the next onEnterFrame once; the frame reached by _currentframe shows then.
TEST(MovieClipTest, JumpsDuringTheDispatchTakeEffectAtItsEnd)
{
	Asm script;
	set(script, "_currentframe", Asm::num(3));
	script.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("onEnterFrame") })
		.defineFunction("", {}).push({ Asm::str("enter") }).op(op::Trace).endFunction().op(op::SetMember);
	PlayedMovie played(propertyMovie(script));
	played.step();
	// Frame 3 of the script is index 2 here.
	EXPECT_EQ(played.root()->getCurrentFrame(), 2u);
	// The handler was set in the first step, yet this step traces nothing, since the jump uses up
	// one onEnterFrame call; the next step traces it.
	EXPECT_EQ(played.step(), Lines{});
	EXPECT_EQ(played.step(), Lines{ L"enter" });
}

TEST(MovieClipTest, FrameJumpsByNumberAndLabel)
{
	// gotoAndStop with numbers at or below 0, beyond the last frame, a string of digits and a label of another case.
	struct Jump
	{
		Asm::Item frame;
		uint32_t expected;
		Lines warnings;
	};
	// With three frames, numbers are held within the range: -5 and 0 give index 0, 99 gives 2. A
	// string is looked up as a label, even "2", so that jump fails with a warning and the clip
	// stays on index 0. Labels match in any case, so "LAST" finds "last".
	const Jump jumps[] = {
		{ Asm::num(2), 1, {} }, { Asm::num(0), 0, {} }, { Asm::num(-5), 0, {} }, { Asm::num(99), 2, {} },
		{ Asm::str("2"), 0, { L"No such frame, \"2\"" } }, { Asm::str("LAST"), 2, {} }, { Asm::boolean(true), 0, {} },
	};
	for (const Jump& jump : jumps)
	{
		Asm script;
		// Arguments go first, then their count, the object and the method name on top. The final
		// Pop drops the call's result.
		script.push({ jump.frame, Asm::num(1), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("gotoAndStop") })
			.op(op::CallMethod).op(op::Pop);
		PlayedMovie played(movieOfFrames({ doActions(script), showFrame(), showFrame(), frameLabel("last"), showFrame() }, 3));
		played.step();
		EXPECT_EQ(played.root()->getCurrentFrame(), jump.expected) << jump.expected;
		// Holds for each row, so even the jump to the missing label "2" stops the clip.
		EXPECT_FALSE(played.root()->getPlaying());
		EXPECT_EQ(played.warnings, jump.warnings);
	}
}

// The frame actions of the interpreter: GotoFrame keeps playing as it is, GoToLabel stops,
// GotoFrame2 takes a number from 1 or a label and its play flag, and reports what it cannot use.
TEST(MovieClipTest, FrameActions)
{
	struct Action
	{
		const char* name;
		std::function<void(Asm&)> script;
		// Index after one step. A clip that is still playing and made no jump has moved on by
		// itself from 0 to 1, which is what the rows with a refused frame expect.
		uint32_t frame;
		bool playing;
		Lines warnings;
		Lines errors;
	};
	// GotoFrame counts from 0, so 2 is the last frame and 50 is held to it, while GotoFrame2
	// counts from 1, so 1 gives index 0 and 1 with a bias of 1 gives index 1. Two NextFrame
	// actions end on 1 and not 2, because the current frame does not move while the script runs.
	const Action actions[] = {
		{ "GotoFrame", [](Asm& a) { a.gotoFrame(2); }, 2, true, {}, {} },
		{ "GotoFrame past the end", [](Asm& a) { a.gotoFrame(50); }, 2, true, {}, {} },
		{ "GoToLabel", [](Asm& a) { a.goToLabel("Last"); }, 2, false, {}, {} },
		{ "GoToLabel of no frame", [](Asm& a) { a.goToLabel("none"); }, 1, true, {}, {} },
		{ "GotoFrame2 number", [](Asm& a) { a.push({ Asm::num(1) }).gotoFrame2(false); }, 0, false, {}, {} },
		{ "GotoFrame2 label and play", [](Asm& a) { a.push({ Asm::str("last") }).gotoFrame2(true); }, 2, true, {}, {} },
		{ "GotoFrame2 scene bias", [](Asm& a) { a.push({ Asm::num(1) }).gotoFrame2(true, 1); }, 1, true, {}, {} },
		{ "GotoFrame2 number 0", [](Asm& a) { a.push({ Asm::num(0) }).gotoFrame2(true); }, 1, true, { L"No such frame" }, {} },
		{ "GotoFrame2 undefined", [](Asm& a) { a.push({ Asm::undef() }).gotoFrame2(true); }, 1, true, {}, { L"Invalid frame in GotoFrame2" } },
		{ "NextFrame", [](Asm& a) { a.op(op::NextFrame).op(op::NextFrame); }, 1, true, {}, {} },
		{ "Stop", [](Asm& a) { a.op(op::Stop); }, 0, false, {}, {} },
	};
	for (const Action& action : actions)
	{
		Asm script;
		action.script(script);
		PlayedMovie played(movieOfFrames({ doActions(script), showFrame(), showFrame(), frameLabel("last"), showFrame() }, 3));
		played.step();
		EXPECT_EQ(played.root()->getCurrentFrame(), action.frame) << action.name;
		EXPECT_EQ(played.root()->getPlaying(), action.playing) << action.name;
		EXPECT_EQ(played.warnings, action.warnings) << action.name;
		EXPECT_EQ(played.errors, action.errors) << action.name;
	}
}

TEST(MovieClipTest, HitTestsBoundsAndStage)
{
	// The root shows a shape of 10 by 5 pixels at (0, 0); "kid" is empty.
	Asm script;
	// Arguments are pushed last to first, so the first one lies nearest the top, below the count.
	// The result is traced, one line for each call.
	auto hitTest = [&](std::initializer_list<Asm::Item> args, const char* clip = "this") {
		const std::vector<Asm::Item> items(args);
		for (auto it = items.rbegin(); it != items.rend(); ++it)
			script.push({ *it });
		script.push({ Asm::num(float(items.size())), Asm::str(clip) }).op(op::GetVariable).push({ Asm::str("hitTest") })
			.op(op::CallMethod).op(op::Trace);
	};
	// The point (10, 5) is the far corner of the shape and counts as a hit; 10.5 in the next call
	// lies outside. Two numbers without the third argument trace undefined.
	hitTest({ Asm::num(10), Asm::num(5), Asm::boolean(true) });
	hitTest({ Asm::num(10.5f), Asm::num(5), Asm::boolean(true) });
	hitTest({ Asm::num(1), Asm::num(1) });
	// Written out because the clip argument must be resolved with GetVariable, while the lambda
	// pushes only constants. The empty "kid" has no bounds to meet, so the answer is false.
	script.push({ Asm::str("kid") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("this") }).op(op::GetVariable)
		.push({ Asm::str("hitTest") }).op(op::CallMethod).op(op::Trace);
	get(script, "width", "Stage");
	set(script, "width", Asm::num(1), "Stage");
	get(script, "height", "Stage");
	PlayedMovie played(propertyMovie(script));
	EXPECT_EQ(played.step(), (Lines{ L"true", L"false", L"undefined", L"false", L"550", L"400" }));
	// The refused write is logged as an error but does not stop the script: the height after it is
	// still traced.
	EXPECT_EQ(played.errors, Lines{ L"Stage.width is read-only" });
}

TEST(MovieClipTest, AttachMovieFailuresAndExportedClasses)
{
	// A global class "Ball" whose prototype has "kind"; sprite 20 exported as "Ball", sprite 21 as "Plain", shape 1 as "Shape".
	Asm script;
	script.push({ Asm::str("_global") }).op(op::GetVariable).push({ Asm::str("Ball") })
		.defineFunction("", {}).endFunction().op(op::SetMember)
		.push({ Asm::str("_global") }).op(op::GetVariable).push({ Asm::str("Ball") }).op(op::GetMember).push({ Asm::str("prototype") })
		.op(op::GetMember).push({ Asm::str("kind"), Asm::str("ball") }).op(op::SetMember);
	// Leaves the returned clip, or undefined, on the stack, so each call must be followed by
	// actions that consume it.
	auto attach = [&](std::initializer_list<Asm::Item> args) {
		const std::vector<Asm::Item> items(args);
		for (auto it = items.rbegin(); it != items.rend(); ++it)
			script.push({ *it });
		script.push({ Asm::num(float(items.size())), Asm::str("this") }).op(op::GetVariable).push({ Asm::str("attachMovie") })
			.op(op::CallMethod);
	};
	// The new clip has no "kind" of its own; reading "ball" shows that it was given the prototype
	// of the global class with its export name.
	attach({ Asm::str("Ball"), Asm::str("b"), Asm::num(1) });
	script.push({ Asm::str("kind") }).op(op::GetMember).op(op::Trace);
	attach({ Asm::str("Plain"), Asm::str("p"), Asm::num(2) });
	script.push({ Asm::str("getDepth") }).op(op::GetMember).op(op::TypeOf).op(op::Trace);
	attach({ Asm::str("Ball"), Asm::str("x") });
	script.op(op::Trace);
	// Export names are matched by case, unlike frame labels: "ball" does not find "Ball".
	attach({ Asm::str("ball"), Asm::str("x"), Asm::num(3) });
	script.op(op::Trace);
	// The name is exported, but it belongs to a shape and not to a sprite, so the lookup succeeds
	// and the attach still fails, with an error naming the id.
	attach({ Asm::str("Shape"), Asm::str("x"), Asm::num(3) });
	script.op(op::Trace);
	script.push({ Asm::str("b") }).op(op::GetVariable).op(op::TypeOf).op(op::Trace);
	PlayedMovie played(movieOfFrames({ rectangleShape(1, 0, 0, 20, 20, {}), defineSprite(20, 1, { showFrame() }), defineSprite(21, 1, { showFrame() }),
		exportAssets({ { 20, "Ball" }, { 21, "Plain" }, { 1, "Shape" } }), doActions(script), showFrame() }, 1));
	EXPECT_EQ(played.step(), (Lines{ L"ball", L"function", L"undefined", L"undefined", L"undefined", L"movieclip" }));
	EXPECT_EQ(played.errors, (Lines{ L"MovieClip.attachMovie, incorrect number of arguments",
		L"MovieClip.attachMovie, no such movie clip exported (ball)", L"MovieClip.attachMovie, no movie clip with id 1 defined" }));
}

// A movie that attaches a clip it does not export in every frame writes the error once; the
// repeats are counted when the movie ends.
TEST(MovieClipTest, AttachMovieFailuresAreWrittenOncePerMovie)
{
	Asm script;
	// Two failing calls in each frame's script over ten steps make 20 failures: one is written and
	// 19 are counted.
	for (int32_t i = 0; i < 2; ++i)
		script.push({ Asm::num(1), Asm::str("x"), Asm::str("missing"), Asm::num(3), Asm::str("this") }).op(op::GetVariable)
			.push({ Asm::str("attachMovie") }).op(op::CallMethod).op(op::Pop);
	Lines errors;
	PlayedMovie played(movieOfFrames({ doActions(script), showFrame(), doActions(script), showFrame() }, 2));
	for (int32_t frame = 0; frame < 10; ++frame)
	{
		played.step();
		EXPECT_TRUE(played.ran);
		errors.insert(errors.end(), played.errors.begin(), played.errors.end());
	}
	EXPECT_EQ(errors, Lines{ L"MovieClip.attachMovie, no such movie clip exported (missing)" });
	// The capture must exist before destroy(), which writes the line with the count.
	korvane::test::LogCapture warnings(log::warning);
	played.player->destroy();
	played.player = nullptr;
	EXPECT_EQ(warnings.lines(), Lines{ L"Warnings of this movie repeated; 19 lines not written" });
}

TEST(MovieClipTest, NewMovieClipAndCloneSprite)
{
	// new MovieClip() is a clip on no display list; CloneSprite copies a clip onto the target's list.
	Asm script;
	// CloneSprite takes the source clip, the new name and the depth. A source that is a string
	// creates nothing, so "other" stays undefined and the script runs on.
	script.push({ Asm::num(0), Asm::str("MovieClip") }).op(op::NewObject).op(op::TypeOf).op(op::Trace)
		.push({ Asm::num(0), Asm::str("MovieClip") }).op(op::NewObject).push({ Asm::str("_totalframes") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::str("kid") }).op(op::GetVariable).push({ Asm::str("twin"), Asm::num(30) }).op(op::CloneSprite)
		.push({ Asm::str("twin") }).op(op::GetVariable).push({ Asm::str("_name") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::str("not a clip"), Asm::str("other"), Asm::num(31) }).op(op::CloneSprite)
		.push({ Asm::str("other") }).op(op::GetVariable).op(op::Trace);
	PlayedMovie played(propertyMovie(script));
	EXPECT_EQ(played.step(), (Lines{ L"movieclip", L"undefined", L"twin", L"undefined" }));
	// The depth given to CloneSprite is used as it is, with no offset added: 30 in the script is
	// 30 on the root's display list.
	EXPECT_EQ(played.root()->getDisplayList().getObjectDepth(played.clip({ L"twin" })), 30);
}
