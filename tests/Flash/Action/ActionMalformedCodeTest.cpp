/*
 * Feeds broken or excessive action code to the interpreter and checks that it comes to an end with
 * the expected traces and warning. The table cases each run in a new ScriptRunner and allow one
 * warning line at most. The separate tests need more than one run, a program built by a loop, or a
 * native function that records its arguments. Traces placed before and after the bad action show
 * whether execution went on past it or stopped there.
 */
#include <functional>
#include <gtest/gtest.h>
#include "Flash/Action/ActionFunction2.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

struct MalformedCase
{
	const char* name;
	std::function<void(Asm&)> build;
	Traces expectedTraces;
	//! Text the one warning line must contain; empty when the program warns of nothing.
	std::wstring warning;
};

// Untrusted code: each program must end, trace what the rules give, and say what was wrong.
const MalformedCase c_cases[] = {
	{ "truncated Push item", [](Asm& a) { a.push({ Asm::str("before") }).op(op::Trace).raw(op::Push, { 1, 0, 0 }).op(op::Trace); },
		{ L"before", L"undefined" }, L"Push stopped; an item of type 1 runs past" },
	{ "Push longer than its block", [](Asm& a) { a.push({ Asm::str("before") }).op(op::Trace).raw(op::Push, { 0, 'a' }, 1000); },
		{ L"before" }, L"Script block ends inside the data of action 150" },
	{ "action header cut by the block's end", [](Asm& a) { a.push({ Asm::str("before") }).op(op::Trace).bytes({ op::Push }); },
		{ L"before" }, L"Script block ends inside the header of action 150" },
	{ "forty pushes", [](Asm& a) {
		// Pushes 0 to 39. The first Trace takes 39, then InitArray takes the count 38 and that
		// many values from the top down, so the array starts at 38 and ends at 1. The 0 left for
		// the last Trace shows that no value was lost as the stack grew.
		for (int32_t i = 0; i < 40; ++i)
			a.push({ Asm::num(float(i)) });
		a.op(op::Trace).push({ Asm::num(38) }).op(op::InitArray).op(op::Trace).op(op::Trace); },
		{ L"39", L"38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1", L"0" }, L"" },
	{ "register 200 read", [](Asm& a) { a.push({ Asm::reg(200) }).op(op::Trace); }, { L"undefined" }, L"Register 200 read beyond the frame's 4 registers" },
	{ "register 200 written", [](Asm& a) { a.push({ Asm::num(1) }).storeRegister(200).op(op::Trace); }, { L"1" }, L"Register 200 written beyond" },
	{ "modulo by zero", [](Asm& a) { a.push({ Asm::num(5), Asm::num(0.5f) }).op(op::Modulo).op(op::PushDuplicate).op(op::Equals)
		.op(op::Trace); }, { L"false" }, L"Modulo by zero gives NaN" },
	{ "smallest integer modulo -1", [](Asm& a) { a.push({ Asm::num(-2147483648.0f), Asm::num(-1) }).op(op::Modulo).op(op::Trace); },
		{ L"0" }, L"" },
	{ "out-of-range and NaN operands saturate", [](Asm& a) {
		// An operand beyond the 32-bit range becomes the nearest limit, and NaN becomes 0. So 1e30
		// counts as 2147483647, giving 647 modulo 1000 and 255 when masked with 255; -1e30 counts
		// as -2147483648 and gives -648; NaN joined with 7 gives 7.
		a.push({ Asm::num(1e30f), Asm::num(1000) }).op(op::Modulo).op(op::Trace);
		a.push({ Asm::num(1e30f), Asm::num(255) }).op(op::BitAnd).op(op::Trace);
		a.push({ Asm::num(-1e30f), Asm::num(1000) }).op(op::Modulo).op(op::Trace);
		a.push({ Asm::num(0), Asm::num(0) }).op(op::Divide).push({ Asm::num(7) }).op(op::BitOr).op(op::Trace); },
		{ L"647", L"255", L"-648", L"7" }, L"" },
	{ "jump -100", [](Asm& a) { a.push({ Asm::str("before") }).op(op::Trace).jumpBy(-100).push({ Asm::str("after") }).op(op::Trace); },
		{ L"before" }, L"jump to -" },
	{ "jump past the end", [](Asm& a) { a.jumpBy(1000).push({ Asm::str("after") }).op(op::Trace); }, {}, L"" },
	{ "while true", [](Asm& a) { a.label("loop").jump("loop"); }, {}, L"Script stopped; more than 20000000 actions" },
	{ "endless recursion", [](Asm& a) {
		// A call takes the name from the top and the argument count below it, here 0. The text
		// "after" is not expected, because the stop ends the calling block as well as the
		// functions.
		a.defineFunction("r", {}).push({ Asm::num(0), Asm::str("r") }).op(op::CallFunction).endFunction()
			.push({ Asm::num(0), Asm::str("r") }).op(op::CallFunction).push({ Asm::str("after") }).op(op::Trace); },
		{}, L"Script stopped; calls nested deeper than 256 levels" },
	{ "constant pool past its action", [](Asm& a) { a.raw(op::ConstantPool, { 5, 0, 'a', 0, 'b', 0, 'c' })
		.push({ Asm::constant(1), Asm::constant(0) }).op(op::Trace).op(op::Trace); },
		{ L"a", L"b" }, L"ConstantPool holds 2 of its 5 strings" },
	{ "constant without a pool", [](Asm& a) { a.push({ Asm::constant(0) }).op(op::Trace); }, { L"undefined" }, L"Constant 0 is not in the constant pool" },
	{ "function body past the block", [](Asm& a) { a.push({ Asm::str("before") }).op(op::Trace)
		.raw(op::DefineFunction, { 'f', 0, 0, 0, 0xE8, 0x03 }).push({ Asm::str("after") }).op(op::Trace); },
		{ L"before" }, L"DefineFunction body of 1000 bytes runs past the script block" },
	{ "DefineFunction2 cut short", [](Asm& a) { a.raw(op::DefineFunction2, { 'g', 0, 3, 0 }).push({ Asm::str("after") }).op(op::Trace)
		.push({ Asm::str("g") }).op(op::GetVariable).op(op::TypeOf).op(op::Trace); },
		{ L"after", L"function" }, L"" },
};

class MalformedCodeTest : public testing::TestWithParam<MalformedCase>
{
};

TEST_P(MalformedCodeTest, EndsWithItsWarning)
{
	ScriptRunner runner;
	Asm program;
	GetParam().build(program);
	program.end();
	EXPECT_EQ(runner.run(program), GetParam().expectedTraces);
	if (GetParam().warning.empty())
		EXPECT_TRUE(runner.warnings.empty());
	else
	{
		// The count is asserted before the first element is read, and a second line for the same
		// fault would fail too. Only part of the text has to match, so a case can leave out the
		// rest of the message.
		ASSERT_EQ(runner.warnings.size(), 1u);
		EXPECT_NE(runner.warnings[0].find(GetParam().warning), std::wstring::npos)
			<< std::string(runner.warnings[0].begin(), runner.warnings[0].end());
	}
}

INSTANTIATE_TEST_SUITE_P(Programs, MalformedCodeTest, testing::ValuesIn(c_cases), caseName<MalformedCase>);

TEST(MalformedCodeTest, TenThousandDeepRecursionStopsEveryLevel)
{
	// r(n) { if (n < 10000) r(n + 1); trace(n) }: the stop ends every level, so nothing is traced.
	ScriptRunner runner;
	Asm a;
	// Register 1 holds n, and the jump to "leaf" is taken once n is no longer below 10000, which
	// the limit of 256 levels keeps from happening. For the call, the argument lies deepest, then
	// the count 1, then the name.
	a.defineFunction2("r", 2, ActionFunction2::SuppressArguments | ActionFunction2::SuppressSuper, { { 1, "n" } })
		.push({ Asm::reg(1), Asm::num(10000) }).op(op::Less2).op(op::Not).ifTrue("leaf")
		.push({ Asm::reg(1) }).op(op::Increment).push({ Asm::num(1), Asm::str("r") }).op(op::CallFunction).op(op::Pop)
		.label("leaf").push({ Asm::reg(1) }).op(op::Trace).endFunction()
		.push({ Asm::num(0), Asm::num(1), Asm::str("r") }).op(op::CallFunction).end();
	EXPECT_TRUE(runner.run(a).empty());
	EXPECT_EQ(runner.warnings, Traces{ L"Script stopped; calls nested deeper than 256 levels" });

	// The next execution starts afresh.
	runner.run(Asm().push({ Asm::num(0), Asm::num(1), Asm::str("r") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("again") }).op(op::Trace).end());
	// Stopped again, without the line: the movie wrote it before.
	EXPECT_TRUE(runner.warnings.empty());
	// The function r is still defined from the first run, so the call recurses again, and the stop
	// also keeps "again" from being traced.
	EXPECT_TRUE(runner.traces.empty());
	// A stop lasts for one execution: the same runner still runs a program that stays within the
	// limits.
	runner.run(Asm().push({ Asm::str("fresh") }).op(op::Trace).end());
	EXPECT_EQ(runner.traces, Traces{ L"fresh" });
}

TEST(MalformedCodeTest, RecursionWithManyRegistersRunsOutOfPoolAndStops)
{
	ScriptRunner runner;
	Asm a;
	// With 255 registers a level, 256 levels would need 65280 values. The warning must name the
	// value pool, so the pool has to give out before the depth limit is reached.
	a.defineFunction2("big", 255, ActionFunction2::SuppressArguments | ActionFunction2::SuppressSuper, {})
		.push({ Asm::num(0), Asm::str("big") }).op(op::CallFunction).endFunction()
		.push({ Asm::num(0), Asm::str("big") }).op(op::CallFunction).push({ Asm::str("after") }).op(op::Trace).end();
	EXPECT_TRUE(runner.run(a).empty());
	ASSERT_EQ(runner.warnings.size(), 1u);
	EXPECT_NE(runner.warnings[0].find(L"value pool"), std::wstring::npos);
}

TEST(MalformedCodeTest, BlocksOverSixtyFourKilobytesRunWhole)
{
	ScriptRunner runner;
	Asm a;
	// A float push takes eight bytes and Pop one, so 8000 rounds make 72000 bytes, past what a
	// 16-bit offset can address. Popping at once keeps the stack from growing along with the code.
	for (int32_t i = 0; i < 8000; ++i)
		a.push({ Asm::num(float(i)) }).op(op::Pop);
	a.push({ Asm::str("end") }).op(op::Trace).end();
	const std::vector<uint8_t> code = a.code();
	// Checks the test's own premise: a shorter program would pass without crossing the 64 KB mark.
	ASSERT_GT(code.size(), 65536u);
	EXPECT_EQ(runner.runCode(code), Traces{ L"end" });
}

// Lives outside the test because recordUrl is passed as a plain function pointer and cannot
// capture anything. The test clears it before running.
std::vector<std::wstring> g_urls;

void recordUrl(CallArgs& ca)
{
	// Reads two arguments without looking at the count, so the caller must pass both. The bar
	// between them makes an empty second string visible.
	g_urls.push_back(ca.args[0].asString() + L"|" + ca.args[1].asString());
}

TEST(MalformedCodeTest, GetUrlStringsEndWithTheirAction)
{
	ScriptRunner runner;
	// Replacing the member is enough to catch the action, which reaches getUrl through the global
	// object.
	runner.global->setMember(L"getUrl", ActionValue(createNativeMethod(&recordUrl)));
	g_urls.clear();
	// The action's data ends inside the URL: the strings stop at the action's end, not the block's.
	runner.run(Asm().raw(op::GetUrl, { 'a', 'b' }).push({ Asm::str("next") }).op(op::Trace).end());
	// The data holds neither a terminator nor a second string, so the URL is "ab" and the other
	// string is empty. Reading on to the next zero byte would have swallowed part of the Push that
	// follows.
	EXPECT_EQ(g_urls, Traces{ L"ab|" });
	EXPECT_EQ(runner.traces, Traces{ L"next" });
}

}
