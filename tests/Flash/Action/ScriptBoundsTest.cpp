/*
 * Runs small assembled programs that would never end, or would print too much, and checks which
 * limit stops them and with what warning. The parameterised cases each build a loop; the shared
 * test adds a trace behind it that must never print, runs the program in a ScriptRunner, and then
 * looks at the one warning and at the size of variable "s". The remaining tests cover trace
 * output, an array that contains itself, and a budget held open over several executions.
 */
#include <functional>
#include <gtest/gtest.h>
#include "Flash/Action/Classes/Array.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

// One endless loop and the warning that has to stop it. The build function leaves the program
// open, since the test appends to it and ends it.
struct BoundCase
{
	const char* name;
	std::function<void(Asm&)> build;
	std::wstring warning;
};

// Defined ahead of c_cases, which copies it while being initialised; within one source file that
// order is guaranteed. The limit is 64 times the 262,144 units of the long text, so a step that
// walks the text once per round is stopped after some 64 rounds.
const std::wstring c_workStop = L"Script stopped; more than 16777216 units of text and array work in one execution";

//! s = 262,144 code units, t = s + "" (an equal text of its own), o = {}; then the step without end.
std::function<void(Asm&)> onLongText(const std::function<void(Asm&)>& step)
{
	// The step is captured by copy, because the returned function is called long after the
	// argument is gone.
	return [step](Asm& a) {
		a.push({ Asm::str("s"), Asm::str("0123456789abcdef") }).op(op::SetVariable);
		// Each round joins s to itself: 16 characters doubled 14 times are 16 * 16384 = 262,144.
		for (int32_t i = 0; i < 14; ++i)
			a.push({ Asm::str("s"), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("s") }).op(op::GetVariable).op(op::Add2).op(op::SetVariable);
		a.push({ Asm::str("t"), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("") }).op(op::Add2).op(op::SetVariable)
			.push({ Asm::str("o"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable).label("loop");
		// A step has to pop whatever it pushes, or the stack would grow with each round.
		step(a);
		a.jump("loop");
	};
}

//! Pushes s, then t.
Asm& pushTexts(Asm& a)
{
	// The two texts are equal, so a comparison finds no early difference and has to go to the end.
	return a.push({ Asm::str("s") }).op(op::GetVariable).push({ Asm::str("t") }).op(op::GetVariable);
}

// Loops whose work is text or array size rather than actions: each stops with its warning long
// before the action budget would end it. Variable "s" holds what was built.
const BoundCase c_cases[] = {
	{ "growing text by Add2", [](Asm& a) {
		// One character more per round means copying 1 + 2 + ... + n characters, which passes
		// 16,777,216 at n = 5,793. The text itself is then still far below the length limit, so
		// the work limit has to catch it.
		a.push({ Asm::str("s"), Asm::str("") }).op(op::SetVariable).label("loop")
			.push({ Asm::str("s"), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("0") }).op(op::Add2).op(op::SetVariable)
			.jump("loop"); },
		L"Script stopped; more than 16777216 units of text and array work in one execution" },
	{ "growing text by StringAdd", [](Asm& a) {
		a.push({ Asm::str("s"), Asm::str("") }).op(op::SetVariable).label("loop")
			.push({ Asm::str("s"), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("0") }).op(op::StringAdd).op(op::SetVariable)
			.jump("loop"); },
		L"Script stopped; more than 16777216 units of text and array work in one execution" },
	{ "doubling text", [](Asm& a) {
		// The lengths go 1, 2, 4 and so on. 1,048,576 is just allowed and the next, 2,097,152, is
		// refused; all joins up to there add up to far less than the work limit.
		a.push({ Asm::str("s"), Asm::str("0") }).op(op::SetVariable).label("loop")
			.push({ Asm::str("s"), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("s") }).op(op::GetVariable).op(op::Add2)
			.op(op::SetVariable).jump("loop"); },
		L"Script stopped; a text of 2097152 characters is longer than 1048576" },
	{ "doubling text by String.concat", [](Asm& a) {
		// The duplicate leaves one "s" at the bottom as the name for SetVariable, beneath the
		// argument, the count and the object of the call.
		a.push({ Asm::str("s"), Asm::str("0") }).op(op::SetVariable).label("loop")
			.push({ Asm::str("s") }).op(op::PushDuplicate).op(op::GetVariable).push({ Asm::num(1), Asm::str("s") }).op(op::GetVariable)
			.push({ Asm::str("concat") }).op(op::CallMethod).op(op::SetVariable).jump("loop"); },
		L"Script stopped; a text of 2097152 characters is longer than 1048576" },
	{ "unshift onto a growing array", [](Asm& a) {
		// Putting an element in front moves all the others, so the work grows as it does for the
		// growing text.
		a.push({ Asm::str("s"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable).label("loop")
			.push({ Asm::num(1), Asm::num(1), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("unshift") }).op(op::CallMethod)
			.op(op::Pop).jump("loop"); },
		L"Script stopped; more than 16777216 units of text and array work in one execution" },
	// Actions that walk or copy a long text: comparisons, an extract, long names.
	{ "comparing long texts", onLongText([](Asm& a) { pushTexts(a).op(op::Equals2).op(op::Pop); }), c_workStop },
	{ "ordering long texts", onLongText([](Asm& a) { pushTexts(a).op(op::StringLess).op(op::Pop); }), c_workStop },
	{ "extracting a long text", onLongText([](Asm& a) {
		// Takes 262,144 characters from the start, which is the whole text.
		a.push({ Asm::str("s") }).op(op::GetVariable).push({ Asm::num(0), Asm::num(262144) }).op(op::StringExtract).op(op::Pop); }), c_workStop },
	{ "reading a variable of a long name", onLongText([](Asm& a) { a.push({ Asm::str("s") }).op(op::GetVariable).op(op::GetVariable).op(op::Pop); }),
		c_workStop },
	// o[s] = Math.max; o[s]().
	{ "calling a method of a long name", onLongText([](Asm& a) {
		a.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("s") }).op(op::GetVariable)
			.push({ Asm::str("Math") }).op(op::GetVariable).push({ Asm::str("max") }).op(op::GetMember).op(op::SetMember)
			.push({ Asm::num(0), Asm::str("o") }).op(op::GetVariable).push({ Asm::str("s") }).op(op::GetVariable).op(op::CallMethod).op(op::Pop); }),
		c_workStop },
	{ "setting a member of a long name", onLongText([](Asm& a) {
		// Overwrites the same member each round, so the object stays small and the cost lies in
		// the name alone.
		a.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("s") }).op(op::GetVariable).push({ Asm::num(1) }).op(op::SetMember); }),
		c_workStop },
};

class ScriptBoundsTest : public testing::TestWithParam<BoundCase>
{
};

TEST_P(ScriptBoundsTest, StopsWithItsWarning)
{
	ScriptRunner runner;
	Asm program;
	GetParam().build(program);
	// Stands behind the loop's jump: it would print if a stop merely left the loop instead of
	// ending the script.
	program.push({ Asm::str("after") }).op(op::Trace).end();
	EXPECT_TRUE(runner.run(program).empty());
	ASSERT_EQ(runner.warnings.size(), 1u);
	EXPECT_EQ(runner.warnings[0], GetParam().warning);

	// What was built stays within the text limit.
	ActionValue built;
	// Every case sets s before its loop starts, so it is there however early the stop came.
	ASSERT_TRUE(runner.self->getMember(L"s", built));
	if (Array* array = built.isObject() ? checkedCast<Array>(static_cast<Object*>(built.getObject())) : nullptr)
		EXPECT_LT(array->size(), 20000u);
	else
		EXPECT_LE(built.asString().size(), size_t(ActionValue::c_maxTextLength));
}

INSTANTIATE_TEST_SUITE_P(Loops, ScriptBoundsTest, testing::ValuesIn(c_cases), caseName<BoundCase>);

TEST(ScriptBoundsTest, TraceOutputStopsAtItsLimit)
{
	ScriptRunner runner;
	Asm program;
	// Reaching the trace limit only silences the output. The loop runs on until the action limit
	// ends it, hence two warnings in that order. At four characters a line, the limit of 1000
	// lines is met long before the one on characters.
	program.label("loop").push({ Asm::str("line") }).op(op::Trace).jump("loop").end();
	const Traces traces = runner.run(program);
	EXPECT_EQ(traces.size(), size_t(ActionVM1::c_maxTraceLines));
	EXPECT_EQ(runner.warnings, (Traces{ L"Trace output stopped; more than 1000 lines or 262144 characters in one execution",
		L"Script stopped; more than 20000000 actions in one execution" }));

	// Long lines count by their length: four of 65536 characters pass the limit.
	Asm longLines;
	longLines.push({ Asm::str("s"), Asm::str("0123456789abcdef") }).op(op::SetVariable);
	// 16 characters doubled 12 times are 65,536.
	for (int32_t i = 0; i < 12; ++i)
		longLines.push({ Asm::str("s"), Asm::str("s") }).op(op::GetVariable).push({ Asm::str("s") }).op(op::GetVariable).op(op::Add2)
			.op(op::SetVariable);
	// Four lines come to exactly 262,144 characters; the fifth is the one left out.
	for (int32_t i = 0; i < 5; ++i)
		longLines.push({ Asm::str("s") }).op(op::GetVariable).op(op::Trace);
	longLines.end();
	EXPECT_EQ(runner.run(longLines).size(), 4u);
	// The movie wrote that line before: it is not written again.
	EXPECT_TRUE(runner.warnings.empty());

	// Every execution has its own trace output.
	Asm one;
	one.push({ Asm::str("again") }).op(op::Trace).end();
	EXPECT_EQ(runner.run(one), Traces{ L"again" });
}

TEST(ScriptBoundsTest, AnArrayHoldingItselfPrintsAsEmptyThere)
{
	ScriptRunner runner;
	Asm program;
	program.push({ Asm::str("a"), Asm::num(1), Asm::num(1) }).op(op::InitArray).op(op::SetVariable)
		.push({ Asm::str("a") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("a") }).op(op::GetVariable)
		.push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("a") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::str("-"), Asm::num(1), Asm::str("a") }).op(op::GetVariable).push({ Asm::str("join") }).op(op::CallMethod).op(op::Trace)
		.end();
	// The second element is the array itself and prints as nothing, which leaves only the
	// separator after the 1: ", " for the trace, "-" for join. Following it would recurse without
	// end.
	EXPECT_EQ(runner.run(program), (Traces{ L"1, ", L"1-" }));
}

TEST(ScriptBoundsTest, ABudgetSpansEveryExecutionUntilItEnds)
{
	// The player runs a movie frame in one budget: a loop stopped in one execution stops the rest.
	ScriptRunner runner;
	Asm endless;
	endless.label("loop").jump("loop").end();
	Asm trace;
	trace.push({ Asm::str("ran") }).op(op::Trace).end();

	// From here to endBudget the runs share one allowance, so the stop caused by the first is
	// still in force for the second.
	runner.vm->beginBudget(nullptr);
	runner.run(endless);
	EXPECT_TRUE(runner.vm->isStopped());
	EXPECT_TRUE(runner.run(trace).empty());
	runner.vm->endBudget();
	// With the budget closed, the same program that was just refused runs again.
	EXPECT_EQ(runner.run(trace), Traces{ L"ran" });
}

}
