#include <functional>
#include <string>
#include <gtest/gtest.h>
#include "Flash/Action/ActionVM1.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// Work a movie's script does inside one native call: a conversion of arrays that hold one array
// many times over, builtins that call builtins back. The frame's limits stop it there too.

namespace
{

//! The levels of a = [a, a] over an empty array: a conversion visits 2^40 arrays, all empty.
constexpr int32_t c_levels = 40;

//! a = []; 40 times a = [a, a]; then the case's conversion; then trace("after").
Bytes sharedArrayFrame(const std::function<void(Asm&)>& convert)
{
	Asm a;
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable)
		.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable)
		.label("top")
		.push({ Asm::str("i") }).op(op::GetVariable).push({ Asm::num(float(c_levels)) }).op(op::Less2).op(op::Not).ifTrue("done")
		.push({ Asm::str("a"), Asm::str("a") }).op(op::GetVariable).push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::num(2) })
		.op(op::InitArray).op(op::SetVariable)
		.push({ Asm::str("i"), Asm::str("i") }).op(op::GetVariable).op(op::Increment).op(op::SetVariable)
		.jump("top")
		.label("done");
	convert(a);
	a.push({ Asm::str("after") }).op(op::Trace);
	return doActions(a);
}

//! Pushes the value of a.
Asm& pushA(Asm& a)
{
	return a.push({ Asm::str("a") }).op(op::GetVariable);
}

struct ConversionCase
{
	const char* name;
	std::function<void(Asm&)> convert;
	// The conversion runs from the next frame on, so the first frame's script ends.
	bool fromTheNextFrame = false;
};

const ConversionCase c_conversions[] = {
	{ "String", [](Asm& a) { pushA(a.push({ Asm::str("s") })).push({ Asm::num(1), Asm::str("String") }).op(op::CallFunction).op(op::SetVariable); } },
	{ "join", [](Asm& a) {
		pushA(a.push({ Asm::str("s"), Asm::str("-"), Asm::num(1) })).push({ Asm::str("join") }).op(op::CallMethod).op(op::SetVariable); } },
	{ "toString method", [](Asm& a) {
		pushA(a.push({ Asm::str("s"), Asm::num(0) })).push({ Asm::str("toString") }).op(op::CallMethod).op(op::SetVariable); } },
	{ "trace", [](Asm& a) { pushA(a).op(op::Trace); } },
	{ "text plus array", [](Asm& a) { pushA(a.push({ Asm::str("s"), Asm::str("") })).op(op::Add2).op(op::SetVariable); } },
	{ "array equals text", [](Asm& a) { pushA(a.push({ Asm::str("s") })).push({ Asm::str("x") }).op(op::Equals2).op(op::SetVariable); } },
	{ "ToString action", [](Asm& a) { pushA(a.push({ Asm::str("s") })).op(op::ToString).op(op::SetVariable); } },
	{ "StringAdd action", [](Asm& a) { pushA(pushA(a.push({ Asm::str("s") }))).op(op::StringAdd).op(op::SetVariable); } },
	{ "escape", [](Asm& a) { pushA(a.push({ Asm::str("s") })).push({ Asm::num(1), Asm::str("escape") }).op(op::CallFunction).op(op::SetVariable); } },
	// b = [a, a, a]; b.sort(String): the class, called back for each comparison, converts a.
	{ "sort calling String back", [](Asm& a) {
		pushA(pushA(pushA(a.push({ Asm::str("b") })))).push({ Asm::num(3) }).op(op::InitArray).op(op::SetVariable)
			.push({ Asm::str("String") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("b") }).op(op::GetVariable)
			.push({ Asm::str("sort") }).op(op::CallMethod).op(op::Pop); } },
	// setInterval(a, "toString", 1): the player calls the array's toString between the frame's scripts.
	{ "interval calling toString", [](Asm& a) {
		a.push({ Asm::num(1), Asm::str("toString") });
		pushA(a).push({ Asm::num(3), Asm::str("setInterval") }).op(op::CallFunction).op(op::Pop); }, true },
};

class NativeWorkTest : public testing::TestWithParam<ConversionCase>
{
};

const std::wstring c_timeStop = L"Script stopped; more than 100 ms of actions in one execution";

}

/*! The movie builds the nested array and converts it in every frame. Each frame stops once its
 * script has run its time on the clock, inside the conversion, and the movie plays 120 frames and
 * ends. The clock moves 50 µs at every reading, and the interpreter reads it at every action and
 * every charge of work: the building, some thousand actions, ends well inside the limit. Without
 * the stop the first conversion would run for hours.
 */
TEST_P(NativeWorkTest, AFrameThatConvertsSharedArraysStopsAtItsTime)
{
	const Bytes frame = sharedArrayFrame(GetParam().convert);
	Lines warnings;
	{
		PlayedMovie played(movieOfFrames({ frame, showFrame(), frame, showFrame() }, 2));
		constexpr double step = 0.00005;
		double now = 0.0;
		played.player->setClock([&now] { return now += step; });
		for (int32_t i = 0; i < 120; ++i)
		{
			const double start = now;
			const bool ends = i == 0 && GetParam().fromTheNextFrame;
			EXPECT_EQ(played.step(), ends ? Lines{ L"after" } : Lines{}) << "frame " << i;
			ASSERT_TRUE(played.ran) << "frame " << i;
			ActionValue levels;
			ASSERT_TRUE(played.root()->getMember(L"i", levels));
			EXPECT_EQ(levels.asNumber(), float(c_levels)) << "frame " << i;
			if (ends)
				continue;
			// The player's two readings, the budget's first and last, and those up to the stop.
			EXPECT_GT(now - start, ActionVM1::c_timeBudget) << "frame " << i;
			EXPECT_LE(now - start, ActionVM1::c_timeBudget + 6 * step) << "frame " << i;
			warnings.insert(warnings.end(), played.warnings.begin(), played.warnings.end());
		}
		korvane::test::LogCapture teardown(log::warning);
		played.player->destroy();
		played.player = nullptr;
		const Lines lines = teardown.lines();
		warnings.insert(warnings.end(), lines.begin(), lines.end());
	}
	ASSERT_FALSE(warnings.empty());
	EXPECT_EQ(warnings[0], c_timeStop);
	for (size_t i = 1; i < warnings.size(); ++i)
		EXPECT_EQ(warnings[i].rfind(L"Warnings of this movie repeated;", 0), 0u) << warnings[i];
}

INSTANTIATE_TEST_SUITE_P(Conversions, NativeWorkTest, testing::ValuesIn(c_conversions), caseName<ConversionCase>);

// On a clock that does not move, the work itself stops the conversion: each array visited is
// charged, though none adds text.
TEST(NativeWorkBudgetTest, EveryArrayAConversionVisitsIsCharged)
{
	PlayedMovie played(movieOfFrames({ sharedArrayFrame(c_conversions[0].convert), showFrame() }, 1));
	EXPECT_TRUE(played.step().empty());
	EXPECT_TRUE(played.ran);
	EXPECT_EQ(played.warnings, Lines{ L"Script stopped; more than 16777216 units of text and array work in one execution" });
}
