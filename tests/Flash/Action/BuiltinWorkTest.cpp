#include <functional>
#include <gtest/gtest.h>
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

// Builtins that do much work in one call, called in a loop or called back by other builtins: the
// script stops at its time limit inside them, although few actions run between two readings of
// the clock. Some stop earlier at the text or work bound.

namespace
{

const std::wstring c_timeStop = L"Script stopped; more than 100 ms of actions in one execution";
const std::wstring c_workStop = L"Script stopped; more than 16777216 units of text and array work in one execution";

//! Pushes the variable's value.
void var(Asm& a, const char* name)
{
	a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! name = seed, doubled n times.
void bigString(Asm& a, const char* name, int n, const char* seed = "ab,")
{
	a.push({ Asm::str(name), Asm::str(seed) }).op(op::SetVariable);
	for (int i = 0; i < n; ++i)
	{
		a.push({ Asm::str(name) });
		var(a, name);
		var(a, name);
		a.op(op::Add2).op(op::SetVariable);
	}
}

//! target = obj.method(arguments): pushArgs pushes the count of them, the last first.
void callMethod(Asm& a, const char* target, const char* obj, const char* method, int count, const std::function<void(Asm&)>& pushArgs)
{
	a.push({ Asm::str(target) });
	pushArgs(a);
	a.push({ Asm::num(float(count)) });
	var(a, obj);
	a.push({ Asm::str(method) }).op(op::CallMethod).op(op::SetVariable);
}

//! target = fn(arguments), as callMethod.
void callGlobal(Asm& a, const char* target, const char* fn, int count, const std::function<void(Asm&)>& pushArgs)
{
	a.push({ Asm::str(target) });
	pushArgs(a);
	a.push({ Asm::num(float(count)), Asm::str(fn) }).op(op::CallFunction).op(op::SetVariable);
}

//! arr: s of "ab," doubled n times, split at the commas.
void bigArray(Asm& a, int n)
{
	bigString(a, "s", n);
	callMethod(a, "arr", "s", "split", 1, [](Asm& a) { a.push({ Asm::str(",") }); });
}

//! arr: the longest text of "a," a script may build, split at the commas into 524,288 elements.
void longArray(Asm& a)
{
	bigString(a, "s", 19, "a,");
	callMethod(a, "arr", "s", "split", 1, [](Asm& a) { a.push({ Asm::str(",") }); });
}

//! Pushes obj.member.
void getMember(Asm& a, const char* obj, const char* member)
{
	var(a, obj);
	a.push({ Asm::str(member) }).op(op::GetMember);
}

//! a = []; then 40 times a = [a, a].
void sharedArrays(Asm& a)
{
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	for (int32_t i = 0; i < 40; ++i)
	{
		a.push({ Asm::str("a") });
		var(a, "a");
		var(a, "a");
		a.push({ Asm::num(2) }).op(op::InitArray).op(op::SetVariable);
	}
}

struct Case
{
	const char* name;
	std::function<void(Asm&)> setUp;
	//! The costly call: made once, or, when repeated, in a loop without end.
	std::function<void(Asm&)> call;
	bool repeated = false;
	std::wstring stop = c_timeStop;
};

const Case c_cases[] = {
	// One call whose callbacks, all builtins, do the work.
	{ "sort calling Math.max back", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "sort", 1, [](Asm& a) { getMember(a, "Math", "max"); }); } },
	{ "sort calling String back", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "sort", 1, [](Asm& a) { var(a, "String"); }); } },
	{ "sort calling Array back", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "sort", 1, [](Asm& a) { var(a, "Array"); }); } },
	{ "sort calling escape back", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "sort", 1, [](Asm& a) { var(a, "escape"); }); } },
	{ "sort calling sort back", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "sort", 1, [](Asm& a) { getMember(a, "arr", "sort"); }); } },
	{ "sort calling Function.call back", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "sort", 1, [](Asm& a) { getMember(a, "arr", "sort"); a.push({ Asm::str("call") }).op(op::GetMember); }); } },
	{ "String of shared arrays", sharedArrays, [](Asm& a) { callGlobal(a, "r", "String", 1, [](Asm& a) { var(a, "a"); }); } },
	// One call that walks the longest text a script may build, or an array of half a million elements.
	{ "split of the longest text", [](Asm& a) { bigString(a, "s", 19, "a,"); },
		[](Asm& a) { callMethod(a, "r", "s", "split", 1, [](Asm& a) { a.push({ Asm::str(",") }); }); } },
	{ "escape of the longest text", [](Asm& a) { bigString(a, "s", 19, "a,"); }, [](Asm& a) { callGlobal(a, "r", "escape", 1, [](Asm& a) { var(a, "s"); }); } },
	{ "concat of a long array", longArray, [](Asm& a) { callMethod(a, "r", "arr", "concat", 0, [](Asm&) {}); } },
	{ "slice of a long array", longArray, [](Asm& a) { callMethod(a, "r", "arr", "slice", 0, [](Asm&) {}); } },
	{ "splice of a long array", longArray,
		[](Asm& a) { callMethod(a, "r", "arr", "splice", 2, [](Asm& a) { a.push({ Asm::num(1e9f), Asm::num(0) }); }); } },
	// Calls that each copy or build a long text or array, in a loop.
	{ "split", [](Asm& a) { bigString(a, "s", 18); },
		[](Asm& a) { callMethod(a, "r", "s", "split", 1, [](Asm& a) { a.push({ Asm::str(",") }); }); }, true },
	{ "split at nothing", [](Asm& a) { bigString(a, "s", 18); },
		[](Asm& a) { callMethod(a, "r", "s", "split", 1, [](Asm& a) { a.push({ Asm::str("") }); }); }, true, c_workStop },
	{ "join", [](Asm& a) { bigArray(a, 18); }, [](Asm& a) { callMethod(a, "r", "arr", "join", 0, [](Asm&) {}); }, true },
	{ "concat", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "concat", 2, [](Asm& a) { var(a, "arr"); var(a, "arr"); }); }, true },
	{ "slice", [](Asm& a) { bigArray(a, 18); }, [](Asm& a) { callMethod(a, "r", "arr", "slice", 0, [](Asm&) {}); }, true },
	{ "splice of huge bounds", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "splice", 2, [](Asm& a) { a.push({ Asm::num(-1e30f), Asm::num(1e30f) }); }); }, true },
	{ "unshift", [](Asm& a) { bigArray(a, 17); },
		[](Asm& a) { callMethod(a, "r", "arr", "unshift", 3, [](Asm& a) { var(a, "arr"); var(a, "arr"); var(a, "arr"); }); }, true },
	{ "reverse", [](Asm& a) { bigArray(a, 18); }, [](Asm& a) { callMethod(a, "r", "arr", "reverse", 0, [](Asm&) {}); }, true },
	{ "substr of odd bounds", [](Asm& a) { bigString(a, "s", 18); },
		[](Asm& a) { callMethod(a, "r", "s", "substr", 2, [](Asm& a) { a.push({ Asm::num(1e30f), Asm::num(-1) }); }); }, true },
	// The box of the text, and the text handed back, are work: a loop of them ends at that bound.
	{ "toUpperCase", [](Asm& a) { bigString(a, "s", 18); }, [](Asm& a) { callMethod(a, "r", "s", "toUpperCase", 0, [](Asm&) {}); }, true, c_workStop },
	{ "String of a long text", [](Asm& a) { bigString(a, "s", 18); }, [](Asm& a) { callGlobal(a, "r", "String", 1, [](Asm& a) { var(a, "s"); }); }, true },
	{ "concat of shared arrays", sharedArrays, [](Asm& a) {
		callMethod(a, "r", "a", "concat", 1, [](Asm& a) { var(a, "a"); });
		a.push({ Asm::str("r") });
		var(a, "r");
		a.op(op::ToString).op(op::SetVariable); }, true },
	{ "escape", [](Asm& a) { bigString(a, "s", 18, "\x01\x02,"); }, [](Asm& a) { callGlobal(a, "r", "escape", 1, [](Asm& a) { var(a, "s"); }); }, true,
		L"Script stopped; a text of 1835008 characters is longer than 1048576" },
	// A thousand replacements in a long text: each pass searches and shifts the whole text.
	{ "I18N.format of many groups", [](Asm& a) { bigString(a, "s", 17, "{0}"); },
		[](Asm& a) { callMethod(a, "r", "I18N", "format", 2, [](Asm& a) { a.push({ Asm::str("x") }); var(a, "s"); }); }, false,
		L"Script stopped; more than 16777216 units of text and array work in one execution" },
	{ "I18N.format", [](Asm& a) { bigString(a, "s", 17, "{0}{0}"); },
		[](Asm& a) { callMethod(a, "r", "I18N", "format", 2, [](Asm& a) { var(a, "s"); var(a, "s"); }); }, true,
		L"Script stopped; a text of 806092800 characters is longer than 1048576" },
};

class BuiltinWorkTest : public testing::TestWithParam<Case>
{
};

}

/*! The set-up runs on a clock that does not move. Then the clock moves 1 ms at every reading, so
 * that the time limit comes after a hundred readings, whatever the machine; the interpreter reads
 * it before every action that reaches beyond the stack and wherever native code looks at the time.
 * A single call stops inside: the action after it never runs, which it would, with the readings
 * left, had the call not looked. A repeated one stops within a few rounds of its loop, each of a
 * dozen actions of which five read the clock, besides the call's own looks. The programs end in a
 * loop of their own too.
 */
TEST_P(BuiltinWorkTest, StopsAtItsLimit)
{
	const Case& c = GetParam();
	ScriptRunner runner;
	Asm setUp;
	c.setUp(setUp);
	runner.run(setUp.end());
	ASSERT_TRUE(runner.warnings.empty());

	double now = 0.0;
	runner.vm->setClock([&now] { return now += 0.001; });
	Asm program;
	program.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	if (c.repeated)
		program.label("again");
	c.call(program);
	program.push({ Asm::str("n") }).op(op::PushDuplicate).op(op::GetVariable).op(op::Increment).op(op::SetVariable);
	if (c.repeated)
		program.jump("again");
	program.push({ Asm::str("after") }).op(op::Trace).label("end").jump("end").end();
	EXPECT_TRUE(runner.run(program).empty());
	EXPECT_EQ(runner.warnings, Traces{ c.stop });
	ActionValue n;
	ASSERT_TRUE(runner.self->getMember(L"n", n));
	if (c.repeated)
		EXPECT_LE(n.asNumber(), 20.0f);
	else
		EXPECT_EQ(n.asNumber(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Builtins, BuiltinWorkTest, testing::ValuesIn(c_cases), caseName<Case>);
