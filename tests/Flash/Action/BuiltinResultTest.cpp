#include <functional>
#include <gtest/gtest.h>
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

// What a builtin does for the text it hands back is work of the script that called it: the copy,
// the box of a string it was called on, a formatted text and the lookups behind it. A loop of such
// calls over a long text ends at the frame's bound of work, after as few calls as that work allows.

namespace
{
// A namespace of its own: a unity batch puts other script tests' helpers beside these.
namespace results
{

const std::wstring c_workStop = L"Script stopped; more than " + std::to_wstring(ActionVM1::c_workBudget) + L" units of text and array work in one execution";

//! Code units of s: "ab," doubled 18 times.
constexpr uint64_t c_length = 3 << 18;

void var(Asm& a, const char* name)
{
	a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! Pushes obj.method(arguments): pushArgs pushes the count of them, the last first.
void callMethod(Asm& a, const char* obj, const char* method, int32_t count, const std::function<void(Asm&)>& pushArgs)
{
	pushArgs(a);
	a.push({ Asm::num(float(count)) });
	var(a, obj);
	a.push({ Asm::str(method) }).op(op::CallMethod);
}

struct ResultCase
{
	const char* name;
	//! Pushes the call's result.
	std::function<void(Asm&)> call;
	//! Units of work each call is charged at least, in texts of s's length.
	uint64_t texts;
};

const ResultCase c_cases[] = {
	// Its walks of the id and the text (the conversion, two lookups, the count of groups), and the result.
	{ "I18N.format of a long id", [](Asm& a) { callMethod(a, "I18N", "format", 1, [](Asm& a) { var(a, "s"); }); }, 4 },
	{ "I18N.format of a long value", [](Asm& a) {
		callMethod(a, "I18N", "format", 2, [](Asm& a) { var(a, "s"); a.push({ Asm::str("{0}") }); }); }, 4 },
	// The box of the string called on, and the text handed back.
	{ "slice", [](Asm& a) { callMethod(a, "s", "slice", 1, [](Asm& a) { a.push({ Asm::num(0) }); }); }, 2 },
	{ "toLowerCase", [](Asm& a) { callMethod(a, "s", "toLowerCase", 0, [](Asm&) {}); }, 2 },
	// A class called as a function, or constructed: the box it makes.
	{ "String", [](Asm& a) { var(a, "s"); a.push({ Asm::num(1), Asm::str("String") }).op(op::CallFunction); }, 1 },
	{ "new String", [](Asm& a) { var(a, "s"); a.push({ Asm::num(1), Asm::str("String") }).op(op::NewObject); }, 1 },
};

class BuiltinResultTest : public testing::TestWithParam<ResultCase>
{
};

/* The clock moves 0.1 ms at every reading, so that the time limit would come after a thousand,
 * far more than the calls the work allows read it: a call whose result went uncharged would run
 * on to that limit instead.
 */
TEST_P(BuiltinResultTest, ALoopOfCallsEndsAtTheBoundOfWork)
{
	const ResultCase& c = GetParam();
	ScriptRunner runner;
	Asm setUp;
	setUp.push({ Asm::str("s"), Asm::str("ab,") }).op(op::SetVariable);
	for (int32_t i = 0; i < 18; ++i)
	{
		setUp.push({ Asm::str("s") });
		var(setUp, "s");
		var(setUp, "s");
		setUp.op(op::Add2).op(op::SetVariable);
	}
	runner.run(setUp.end());
	ASSERT_TRUE(runner.warnings.empty());

	double now = 0.0;
	runner.vm->setClock([&now] { return now += 0.0001; });
	Asm program;
	program.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable).label("again");
	c.call(program);
	program.op(op::Pop).push({ Asm::str("n") }).op(op::PushDuplicate).op(op::GetVariable).op(op::Increment).op(op::SetVariable);
	program.jump("again").end();
	runner.run(program);
	EXPECT_EQ(runner.warnings, Traces{ c_workStop });
	ActionValue n;
	ASSERT_TRUE(runner.self->getMember(L"n", n));
	EXPECT_GE(n.asNumber(), 1.0f);
	EXPECT_LE(uint64_t(n.asNumber()), ActionVM1::c_workBudget / (c.texts * c_length));
}

INSTANTIATE_TEST_SUITE_P(Builtins, BuiltinResultTest, testing::ValuesIn(c_cases), caseName<ResultCase>);

}
}
