/*
 * Runs small action programs and checks the results against values worked out by hand. The table
 * cases build a program with Asm, run it in a new ScriptRunner and compare the traced texts in
 * order, which also shows whether a jump or an early end skipped code. The separate tests cover
 * what traces alone cannot show: values left on the stack, warning texts, the range of a clock
 * value, and an interpreter type that executes nothing.
 */
#include <functional>
#include <gtest/gtest.h>
#include "Flash/Action/ActionVM2.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

struct ProgramCase
{
	const char* name;
	// Appends the actions under test. The test adds the closing end itself, so a case writes its
	// own only when stopping early is the point.
	std::function<void(Asm&)> build;
	Traces expected;
};

// Each program traces what it computes; the texts are worked out by hand from the action rules.
const ProgramCase c_stackCases[] = {
	{ "Add numbers", [](Asm& a) { a.push({ Asm::num(1.5f), Asm::num(2.25f) }).op(op::Add).op(op::Trace); }, { L"3.75" } },
	{ "Add takes numbers only", [](Asm& a) { a.push({ Asm::num(1), Asm::str("1") }).op(op::Add).op(op::Trace); }, { L"undefined" } },
	{ "Subtract, a below b", [](Asm& a) { a.push({ Asm::num(10), Asm::num(4) }).op(op::Subtract).op(op::Trace); }, { L"6" } },
	{ "Multiply", [](Asm& a) { a.push({ Asm::num(-3), Asm::num(2.5f) }).op(op::Multiply).op(op::Trace); }, { L"-7.5" } },
	{ "Divide", [](Asm& a) { a.push({ Asm::num(1), Asm::num(8) }).op(op::Divide).op(op::Trace); }, { L"0.125" } },
	{ "Equals and Less", [](Asm& a) { a.push({ Asm::num(2), Asm::num(2) }).op(op::Equals).op(op::Trace)
		.push({ Asm::num(3), Asm::num(2) }).op(op::Less).op(op::Trace); }, { L"true", L"false" } },
	{ "Less with NaN is false", [](Asm& a) { a.push({ Asm::num(0), Asm::num(0) }).op(op::Divide).push({ Asm::num(1) })
		.op(op::Less).op(op::Trace); }, { L"false" } },
	{ "And, Or, Not", [](Asm& a) { a.push({ Asm::num(1), Asm::boolean(false) }).op(op::And).op(op::Trace)
		.push({ Asm::num(0), Asm::str("true") }).op(op::Or).op(op::Trace)
		.push({ Asm::str("yes") }).op(op::Not).op(op::Trace); }, { L"false", L"true", L"true" } },
	{ "StringLess and StringGreater", [](Asm& a) {
		// The text pushed first is the left operand: "a" is less than "b", but not the other way
		// round, and equal texts are not less.
		a.push({ Asm::str("a"), Asm::str("b") }).op(op::StringLess).op(op::Trace);
		a.push({ Asm::str("b"), Asm::str("a") }).op(op::StringLess).op(op::Trace);
		a.push({ Asm::str("a"), Asm::str("a") }).op(op::StringLess).op(op::Trace);
		a.push({ Asm::str("ab"), Asm::str("a") }).op(op::StringGreater).op(op::Trace); },
		{ L"true", L"false", L"false", L"true" } },
	{ "StringEquals compares texts", [](Asm& a) { a.push({ Asm::num(1), Asm::str("1") }).op(op::StringEquals).op(op::Trace); }, { L"true" } },
	{ "StringLength", [](Asm& a) { a.push({ Asm::str("hello") }).op(op::StringLength).op(op::Trace)
		.push({ Asm::num(12.5f) }).op(op::StringLength).op(op::Trace); }, { L"5", L"4" } },
	{ "StringAdd", [](Asm& a) { a.push({ Asm::str("ab"), Asm::num(2) }).op(op::StringAdd).op(op::Trace); }, { L"ab2" } },
	{ "StringExtract", [](Asm& a) {
		// Operands are text, start and count, with the start counted from zero: start 1 and count
		// 3 of "abcdef" give "bcd". A count past the end is cut, so 4 and 10 give "ef". A start
		// past the end, or one given as text, yields an empty string. The start -2 is taken as 0,
		// and the number 12345 is first turned into text, which gives "12".
		a.push({ Asm::str("abcdef"), Asm::num(1), Asm::num(3) }).op(op::StringExtract).op(op::Trace);
		a.push({ Asm::str("abcdef"), Asm::num(4), Asm::num(10) }).op(op::StringExtract).op(op::Trace);
		a.push({ Asm::str("abc"), Asm::num(9), Asm::num(1) }).op(op::StringExtract).op(op::Trace);
		a.push({ Asm::str("abc"), Asm::str("1"), Asm::num(1) }).op(op::StringExtract).op(op::Trace);
		a.push({ Asm::num(12345), Asm::num(-2), Asm::num(2) }).op(op::StringExtract).op(op::Trace); },
		{ L"bcd", L"ef", L"", L"", L"12" } },
	{ "Add2", [](Asm& a) {
		// One text operand is enough to join instead of add, so 1 and "1" give "11". Otherwise
		// both count as numbers, with undefined as 0 and true as 1.
		a.push({ Asm::num(1), Asm::str("1") }).op(op::Add2).op(op::Trace);
		a.push({ Asm::undef(), Asm::num(1) }).op(op::Add2).op(op::Trace);
		a.push({ Asm::boolean(true), Asm::num(1) }).op(op::Add2).op(op::Trace); },
		{ L"11", L"1", L"2" } },
	{ "Less2 and Greater", [](Asm& a) {
		// Two texts are compared as texts, where "10" comes before "9"; the same values pushed as
		// numbers compare the other way.
		a.push({ Asm::str("10"), Asm::str("9") }).op(op::Less2).op(op::Trace);
		a.push({ Asm::num(10), Asm::num(9) }).op(op::Less2).op(op::Trace);
		a.push({ Asm::num(10), Asm::num(9) }).op(op::Greater).op(op::Trace); },
		{ L"true", L"false", L"true" } },
	{ "Equals2 and StrictEquals", [](Asm& a) {
		a.push({ Asm::undef(), Asm::num(0) }).op(op::Equals2).op(op::Trace);
		a.push({ Asm::undef(), Asm::undef() }).op(op::Equals2).op(op::Trace);
		a.push({ Asm::num(1), Asm::str("1") }).op(op::StrictEquals).op(op::Trace);
		// InitObject takes its member count from the top of the stack, so a 0 makes an empty
		// object. Two objects made separately are unequal although both are empty. The first 0
		// pushed stays on the stack beneath them.
		a.push({ Asm::num(0), Asm::num(0) }).op(op::InitObject).push({ Asm::num(0) }).op(op::InitObject).op(op::Equals2).op(op::Trace); },
		{ L"true", L"true", L"true", L"false" } },
	{ "ToInteger floors", [](Asm& a) { a.push({ Asm::num(-1.5f) }).op(op::ToInteger).op(op::Trace)
		.push({ Asm::str("7") }).op(op::ToInteger).op(op::Trace); }, { L"-2", L"undefined" } },
	{ "ToNumber and ToString", [](Asm& a) { a.push({ Asm::str("5") }).op(op::ToNumber).op(op::Trace)
		.push({ Asm::boolean(true) }).op(op::ToNumber).op(op::Trace)
		.push({ Asm::num(2), Asm::num(0.5f) }).op(op::ToString).op(op::Add2).op(op::Trace); }, { L"0", L"1", L"20.5" } },
	{ "Modulo and bit operations", [](Asm& a) {
		// Operands are cut to integers first, and the remainder takes the sign of the left one: -7
		// modulo 3 is -1, while 7.9 becomes 7 and modulo -3 gives 1. Likewise 1.9 and 2.2 become 1
		// and 2, whose bits join to 3. A text operand is not converted and makes the result
		// undefined.
		a.push({ Asm::num(-7), Asm::num(3) }).op(op::Modulo).op(op::Trace);
		a.push({ Asm::num(7.9f), Asm::num(-3) }).op(op::Modulo).op(op::Trace);
		a.push({ Asm::num(1.9f), Asm::num(2.2f) }).op(op::BitOr).op(op::Trace);
		a.push({ Asm::num(12), Asm::num(10) }).op(op::BitAnd).op(op::Trace);
		a.push({ Asm::num(12), Asm::num(10) }).op(op::BitXor).op(op::Trace);
		a.push({ Asm::num(12), Asm::str("10") }).op(op::BitXor).op(op::Trace); },
		{ L"-1", L"1", L"3", L"8", L"6", L"undefined" } },
	{ "Increment and Decrement", [](Asm& a) { a.push({ Asm::num(1) }).op(op::Increment).op(op::Trace)
		.push({ Asm::num(1) }).op(op::Decrement).op(op::Trace).push({ Asm::str("1") }).op(op::Increment).op(op::Trace); },
		{ L"2", L"0", L"undefined" } },
	{ "PushDuplicate, StackSwap, Pop", [](Asm& a) { a.push({ Asm::num(1), Asm::num(2) }).op(op::StackSwap).op(op::Trace).op(op::Trace)
		.push({ Asm::str("d") }).op(op::PushDuplicate).op(op::StringAdd).op(op::Trace)
		.push({ Asm::num(1), Asm::num(2) }).op(op::Pop).op(op::Trace); },
		{ L"1", L"2", L"dd", L"1" } },
	{ "StackSwap on one value", [](Asm& a) { a.push({ Asm::num(1) }).op(op::StackSwap).op(op::Trace).op(op::Trace); },
		{ L"undefined", L"1" } },
	{ "Push item types", [](Asm& a) {
		// The last item pushed is on top, so the traces come out in reverse order, ending with
		// null, which traces as 0.
		a.push({ Asm::null(), Asm::undef(), Asm::boolean(true), Asm::integer(-42), Asm::dbl(1.0) });
		a.op(op::Trace).op(op::Trace).op(op::Trace).op(op::Trace).op(op::Trace); },
		{ L"1", L"-42", L"true", L"undefined", L"0" } },
	{ "Push of a double in high-word-first order", [](Asm& a) {
		// After the type byte come the two 32-bit halves, high half first and each with its lowest
		// byte first: 0x3FF00000 followed by zero is the double 1.0. Reading the eight bytes as
		// one plain little-endian value would give a different number.
		a.raw(op::Push, { 6, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00, 0x00 }).op(op::Trace); }, { L"1" } },
	{ "Push of high bytes converts byte by byte", [](Asm& a) { a.push({ Asm::str("\xe9t\xe9") }).op(op::StringLength).op(op::Trace); }, { L"3" } },
	{ "Registers", [](Asm& a) { a.push({ Asm::num(5) }).storeRegister(3).op(op::Pop).push({ Asm::reg(3) }).op(op::Trace); }, { L"5" } },
	{ "StoreRegister of an empty stack stores undefined", [](Asm& a) { a.push({ Asm::num(5) }).storeRegister(0).op(op::Pop)
		.storeRegister(0).push({ Asm::reg(0) }).op(op::Trace); }, { L"undefined" } },
	{ "Constant pool", [](Asm& a) { a.constantPool({ "zero", "one" }).push({ Asm::constant(1), Asm::constant(0) })
		.op(op::StringAdd).op(op::Trace); }, { L"onezero" } },
	{ "Jump over code", [](Asm& a) { a.jump("over").push({ Asm::str("skipped") }).op(op::Trace).label("over")
		.push({ Asm::str("after") }).op(op::Trace); }, { L"after" } },
	{ "If jumps on true only", [](Asm& a) {
		// The text "true" takes the jump while "yes" falls through. The label name includes the
		// value, because both rounds write into the same program and need distinct targets.
		for (const char* value : { "true", "yes" })
		{
			const std::string l = std::string("l") + value;
			a.push({ Asm::str(value) }).ifTrue(l).push({ Asm::str(std::string("fell ") + value) }).op(op::Trace).label(l);
		}
		a.push({ Asm::num(0) }).ifTrue("zero").push({ Asm::str("fell 0") }).op(op::Trace).label("zero");
		// 0 divided by 0 gives NaN, which counts as true here, so the jump is taken and "fell NaN"
		// must not be traced.
		a.push({ Asm::num(0), Asm::num(0) }).op(op::Divide).ifTrue("nan").push({ Asm::str("fell NaN") }).op(op::Trace).label("nan"); },
		{ L"fell yes", L"fell 0" } },
	{ "Counting loop", [](Asm& a) {
		// Register 1 is the counter. StoreRegister leaves its value on the stack, hence the Pop
		// after each store; without it the stack would grow by one value a round. At 3, Less2
		// gives false, Not turns it to true, and the jump to "done" ends the loop.
		a.push({ Asm::num(0) }).storeRegister(1).op(op::Pop).label("loop")
			.push({ Asm::reg(1), Asm::num(3) }).op(op::Less2).op(op::Not).ifTrue("done")
			.push({ Asm::reg(1) }).op(op::Trace).push({ Asm::reg(1) }).op(op::Increment).storeRegister(1).op(op::Pop)
			.jump("loop").label("done"); },
		{ L"0", L"1", L"2" } },
	{ "Return ends the block", [](Asm& a) { a.push({ Asm::str("a") }).op(op::Trace).op(op::Return).push({ Asm::str("b") }).op(op::Trace); }, { L"a" } },
	{ "End ends the block", [](Asm& a) { a.end().push({ Asm::str("b") }).op(op::Trace); }, {} },
	{ "RandomNumber of 0 and below is 0", [](Asm& a) { a.push({ Asm::num(0) }).op(op::RandomNumber).op(op::Trace)
		.push({ Asm::num(-5) }).op(op::RandomNumber).op(op::Trace).push({ Asm::str("5") }).op(op::RandomNumber).op(op::Trace); },
		{ L"0", L"0", L"undefined" } },
};

class StackActionTest : public testing::TestWithParam<ProgramCase>
{
};

TEST_P(StackActionTest, TracesWhatItComputes)
{
	// A new runner for each case keeps stack values, registers and variables of one program away
	// from the next.
	ScriptRunner runner;
	Asm program;
	GetParam().build(program);
	program.end();
	EXPECT_EQ(runner.run(program), GetParam().expected);
	// Matching traces are not enough: a program that also warns fails its case.
	EXPECT_TRUE(runner.warnings.empty()) << (runner.warnings.empty() ? "" : std::string(runner.warnings[0].begin(), runner.warnings[0].end()));
}

INSTANTIATE_TEST_SUITE_P(Programs, StackActionTest, testing::ValuesIn(c_stackCases), caseName<ProgramCase>);

TEST(ActionInterpreterTest, ReturnLeavesTheStackAlone)
{
	ScriptRunner runner;
	// The Pop after Return is a probe: had execution gone on, one value would be left. Two values
	// with 2 on top show that Return stopped the block and took nothing itself.
	runner.run(Asm().push({ Asm::num(1), Asm::num(2) }).op(op::Return).op(op::Pop).end());
	ASSERT_EQ(runner.stack.size(), 2u);
	EXPECT_EQ(runner.stack[1].asNumber(), 2.0f);
}

TEST(ActionInterpreterTest, SkippedActionsLeaveTheirOperands)
{
	// InstanceOf, Try, With, BitLShift and an unassigned code are skipped without touching the stack.
	ScriptRunner runner;
	// The actions with data must be stepped over by their length. Otherwise their data bytes would
	// run as actions and "after" might not be traced.
	runner.run(Asm().push({ Asm::str("a"), Asm::str("b") }).op(op::InstanceOf).op(op::BitLShift).op(0x7F)
		.raw(op::Try, { 0, 0, 0, 0, 0, 0, 0, 0 }).raw(op::With, { 0, 0 }).raw(0xA5, { 1, 2, 3 })
		.push({ Asm::str("after") }).op(op::Trace).end());
	EXPECT_EQ(runner.traces, Traces{ L"after" });
	ASSERT_EQ(runner.stack.size(), 2u);
	EXPECT_EQ(runner.stack[0].asString(), L"a");
	EXPECT_EQ(runner.stack[1].asString(), L"b");
}

TEST(ActionInterpreterTest, UnknownPushTypeWarnsAndPushesUndefined)
{
	ScriptRunner runner;
	// The size of an unknown item cannot be known, so only its type byte is consumed and reading
	// goes on right behind it. The next byte, 1, starts a float whose bytes make 1.0, which
	// therefore lies above the undefined pushed for 'A'.
	runner.run(Asm().raw(op::Push, { 'A', 1, 0, 0, 0x80, 0x3F }).op(op::Trace).op(op::Trace).end());
	EXPECT_EQ(runner.traces, (Traces{ L"1", L"undefined" }));
	EXPECT_EQ(runner.warnings, Traces{ L"Unknown data type A, out of sync" });
}

TEST(ActionInterpreterTest, GetTimeCountsMillisecondsFromTheInterpreter)
{
	ScriptRunner runner;
	runner.run(Asm().op(op::GetTime).end());
	ASSERT_EQ(runner.stack.size(), 1u);
	const float time = runner.stack[0].asNumber();
	// The exact time cannot be predicted, so only a range is checked. A minute leaves room for a
	// slow machine, yet a count from a calendar epoch would be far above it.
	EXPECT_GE(time, 0.0f);
	EXPECT_LT(time, 60000.0f);
}

TEST(ActionInterpreterTest, SecondInterpreterTypeRunsNothing)
{
	ScriptRunner runner;
	Ref<ActionVM2> vm2(new ActionVM2());
	// Kept in a named vector because the frame is given a bare pointer and a length, so the bytes
	// must live as long as the frame uses them.
	const std::vector<uint8_t> code = Asm().push({ Asm::num(1) }).end().code();
	ActionFrame frame(runner.context, nullptr, code.data(), uint32_t(code.size()), 4, nullptr, nullptr);
	vm2->execute(&frame);
	// Had the program run, its push would have left 1 here.
	EXPECT_TRUE(frame.getStack().empty());
	EXPECT_STREQ(vm2->getTypeInfo().getName(), L"korvane.flash.ActionVM2");
}

}
