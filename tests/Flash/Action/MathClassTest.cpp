/*
 * Checks the script Math class against exact 32-bit results: its functions and constants by direct
 * calls, its construction and inheritance by a small bytecode program. Results are compared bit
 * for bit, so a change in the last digit or in the sign of zero fails. The random generator is
 * shared by the whole process, so its opening numbers are checked in a child process, while the
 * parent can check just the range.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include "Common/ChildProcess.h"
#include "Core/Math/Random.h"
#include "Flash/Action/Classes/AsMath.h"
#include "ActionTestUtilities.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

const float c_nan = std::numeric_limits<float>::quiet_NaN();
const float c_infinity = std::numeric_limits<float>::infinity();

//! Same number, NaN equal to NaN and the sign of zero told apart.
::testing::AssertionResult sameNumber(const ActionValue& value, float expected)
{
	// Refuses other types before converting, since undefined counts as 0 in these functions and
	// could otherwise pass for a correct zero.
	if (!value.isNumber())
		return ::testing::AssertionFailure() << "not a number: " << value.getType();
	const float actual = value.getNumber();
	// Neither test works alone: NaN has many bit patterns and never equals itself, so it needs
	// isnan, while == would accept -0 for 0, which the byte comparison tells apart. There is no
	// tolerance.
	if (std::isnan(expected) ? std::isnan(actual) : std::memcmp(&actual, &expected, sizeof(float)) == 0)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << actual << " (expected " << expected << ")";
}

// Each test gets a new fixture and so a new context, but the Math class object and its random
// generator outlive it.
class MathClassTest : public ::testing::Test
{
protected:
	// Calls the function on the class object itself, as Math.abs(x) does in a script.
	ActionValue call(const wchar_t* name, std::vector<ActionValue> args = {})
	{
		return callMethod(context, AsMath::getInstance(), name, std::move(args));
	}

	Ref<ActionContext> context = makeContext();
};

}

// Values worked out from the functions' definitions and rounded to the nearest 32-bit float.
TEST_F(MathClassTest, FunctionsAgainstWorkedValues)
{
	struct Case
	{
		const wchar_t* name;
		std::vector<ActionValue> args;
		// The exact float, not the mathematical value. The sine of 3.1415927f is -8.742278e-08
		// because that float lies slightly above pi, and the logarithm of 2.7182817f is 0.99999994
		// because that one lies slightly below e.
		float result;
	};
	// A string counts as 0 even if it looks like a number, so min(4, "-9") is 0; true counts as 1
	// and undefined as 0. A NaN passed first to max stays, while a later one is skipped: max(3,
	// NaN, 5) is 5. Halves round away from zero, -2.5 to -3. The case 16777215 catches rounding
	// done as floor(x + 0.5) in float: the sum is not representable there and would become
	// 16777216.
	const Case cases[] = {
		{ L"abs", { number(-3.0f) }, 3.0f },
		{ L"abs", { number(2.5f) }, 2.5f },
		{ L"abs", { text(L"-3") }, 0.0f },
		{ L"abs", { number(-0.0f) }, 0.0f },
		{ L"abs", { number(-c_infinity) }, c_infinity },
		{ L"abs", { ActionValue(true) }, 1.0f },
		{ L"acos", { number(1.0f) }, 0.0f },
		{ L"acos", { number(0.5f) }, 1.0471976f },
		{ L"acos", { number(-1.0f) }, 3.1415927f },
		{ L"acos", { number(2.0f) }, c_nan },
		{ L"asin", { number(0.5f) }, 0.5235988f },
		{ L"asin", { number(-1.0f) }, -1.5707964f },
		{ L"asin", { number(1.5f) }, c_nan },
		{ L"atan", { number(1.0f) }, 0.7853982f },
		{ L"atan", { number(0.5f) }, 0.4636476f },
		{ L"atan", { number(c_infinity) }, 1.5707964f },
		{ L"atan2", { number(1.0f), number(0.0f) }, 1.5707964f },
		{ L"atan2", { number(0.0f), number(-1.0f) }, 3.1415927f },
		{ L"atan2", { number(-1.0f), number(-1.0f) }, -2.3561945f },
		{ L"atan2", { number(0.0f), number(0.0f) }, 0.0f },
		{ L"ceil", { number(-1.5f) }, -1.0f },
		{ L"ceil", { number(1.2f) }, 2.0f },
		{ L"ceil", { number(-0.5f) }, -0.0f },
		{ L"ceil", { number(3.0f) }, 3.0f },
		{ L"cos", { number(0.0f) }, 1.0f },
		{ L"cos", { number(3.1415927f) }, -1.0f },
		{ L"cos", { number(c_infinity) }, c_nan },
		{ L"exp", { number(0.0f) }, 1.0f },
		{ L"exp", { number(1.0f) }, 2.7182817f },
		{ L"exp", { number(-1.0f) }, 0.36787945f },
		{ L"exp", { number(100.0f) }, c_infinity },
		{ L"floor", { number(-1.5f) }, -2.0f },
		{ L"floor", { number(1.9f) }, 1.0f },
		{ L"floor", { text(L"7") }, 0.0f },
		{ L"log", { number(1.0f) }, 0.0f },
		{ L"log", { number(10.0f) }, 2.3025851f },
		{ L"log", { number(2.7182817f) }, 0.99999994f },
		{ L"log", { number(0.0f) }, -c_infinity },
		{ L"log", { number(-1.0f) }, c_nan },
		{ L"max", { number(3.0f), number(1.0f), number(2.0f) }, 3.0f },
		{ L"max", { number(3.0f), number(c_nan), number(5.0f) }, 5.0f },
		{ L"max", { number(c_nan), number(5.0f) }, c_nan },
		{ L"max", { number(-2.0f) }, -2.0f },
		{ L"max", {}, 0.0f },
		{ L"min", { number(3.0f), number(1.0f), number(2.0f) }, 1.0f },
		{ L"min", { number(7.0f) }, 7.0f },
		{ L"min", { number(4.0f), text(L"-9") }, 0.0f },
		{ L"min", {}, 0.0f },
		{ L"pow", { number(2.0f), number(10.0f) }, 1024.0f },
		{ L"pow", { number(2.0f), number(-1.0f) }, 0.5f },
		{ L"pow", { number(2.0f), number(0.5f) }, 1.4142135f },
		{ L"pow", { number(10.0f), number(-2.0f) }, 0.01f },
		{ L"pow", { number(0.0f), number(0.0f) }, 1.0f },
		{ L"pow", { number(-8.0f), number(0.5f) }, c_nan },
		{ L"round", { number(2.5f) }, 3.0f },
		{ L"round", { number(2.49f) }, 2.0f },
		{ L"round", { number(-2.5f) }, -3.0f },
		{ L"round", { number(-2.4f) }, -2.0f },
		{ L"round", { number(-0.4f) }, -0.0f },
		{ L"round", { number(0.5f) }, 1.0f },
		{ L"round", { number(8388607.5f) }, 8388608.0f },
		{ L"round", { number(16777215.0f) }, 16777215.0f },
		{ L"round", { number(c_nan) }, c_nan },
		{ L"round", { number(-c_infinity) }, -c_infinity },
		{ L"sin", { number(0.0f) }, 0.0f },
		{ L"sin", { number(1.0f) }, 0.84147096f },
		{ L"sin", { number(3.1415927f) }, -8.742278e-08f },
		{ L"sqrt", { number(2.0f) }, 1.4142135f },
		{ L"sqrt", { number(0.5f) }, 0.70710677f },
		{ L"sqrt", { number(-1.0f) }, c_nan },
		{ L"sqrt", { number(-0.0f) }, -0.0f },
		{ L"tan", { number(0.0f) }, 0.0f },
		{ L"tan", { number(1.0f) }, 1.5574077f },
		{ L"tan", { ActionValue() }, 0.0f },
	};
	for (const Case& c : cases)
		EXPECT_TRUE(sameNumber(call(c.name, c.args), c.result)) << c.name << " of " << c.args.size() << " arguments, expected " << c.result;
}

// The names are lower case, and the values are compared by their bits like the function results.
TEST_F(MathClassTest, ConstantsAreTheNearestFloats)
{
	const struct
	{
		const wchar_t* name;
		float value;
	} constants[] = {
		{ L"e", 2.7182817f }, { L"ln2", 0.6931472f }, { L"log2e", 1.442695f }, { L"ln10", 2.3025851f },
		{ L"log10e", 0.4342945f }, { L"pi", 3.1415927f }, { L"sqrt1_2", 0.70710677f }, { L"sqrt2", 1.4142135f },
	};
	for (const auto& constant : constants)
	{
		ActionValue value;
		ASSERT_TRUE(AsMath::getInstance()->getMember(constant.name, value)) << constant.name;
		EXPECT_TRUE(sameNumber(value, constant.value)) << constant.name;
	}
	ActionValue upper;
	// The lookup tells upper from lower case: "pi" was found above, "PI" is not.
	EXPECT_FALSE(AsMath::getInstance()->getMember(L"PI", upper));
}

TEST_F(MathClassTest, ConstructAndClassLookups)
{
	EXPECT_TRUE(AsMath::getInstance()->construct(context, ActionValueArray()).isUndefined());

	// Math() gives undefined; new Math() a plain object that inherits the functions.
	ScriptRunner runner;
	// Arguments are pushed before their count and the name, so round(-2.5) on m is -2.5, 1, m,
	// "round". Finding round on m proves that the new object inherits from the class.
	Asm program;
	program.push({ Asm::num(0), Asm::str("Math") }).op(op::CallFunction).op(op::TypeOf).op(op::Trace)
		.push({ Asm::str("m"), Asm::num(0), Asm::str("Math") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::num(-2.5), Asm::num(1), Asm::str("m") }).op(op::GetVariable).push({ Asm::str("round") }).op(op::CallMethod).op(op::Trace)
		.push({ Asm::num(2), Asm::num(1), Asm::str("Math") }).op(op::GetVariable).push({ Asm::str("sqrt") }).op(op::CallMethod).op(op::Trace)
		.push({ Asm::str("Math") }).op(op::GetVariable).push({ Asm::str("pi") }).op(op::GetMember).op(op::Trace);
	// Trace shortens the numbers: the float 1.4142135 prints as 1.414214 and 3.1415927 as
	// 3.141593, while -3 has no decimals.
	EXPECT_EQ(runner.run(program), (Traces{ L"undefined", L"-3", L"1.414214", L"3.141593" }));
}

// The sequence is the foundation's MT19937 seeded with 5489, one per process: every movie draws from it.
TEST_F(MathClassTest, RandomFollowsTheProcessSequence)
{
	// Other tests in this process may already have drawn numbers, so the start of the sequence is
	// known only in a new process. The variable tells the disabled test that it runs as that
	// child.
	EXPECT_EQ(0, runTestInChildProcess("MathClassTest.DISABLED_FirstRandomNumbersOfAProcess", "KORVANE_MATH_CHILD=1"));

	// The position in the sequence is unknown here, which leaves the range to check. 1 is allowed,
	// because the largest 32-bit draw is divided by itself.
	for (int32_t i = 0; i < 1000; ++i)
	{
		const float value = call(L"random").getNumber();
		ASSERT_GE(value, 0.0f);
		ASSERT_LE(value, 1.0f);
	}
}

// The DISABLED_ prefix keeps googletest from running it in a normal pass, where earlier draws
// would have moved the sequence.
TEST_F(MathClassTest, DISABLED_FirstRandomNumbersOfAProcess)
{
	// Covers a run that includes disabled tests: without the variable the process is not the
	// prepared child, so the test is skipped.
	if (!std::getenv("KORVANE_MATH_CHILD"))
		GTEST_SKIP() << "runs as the child of RandomFollowsTheProcessSequence";
	// Must be the first draw of the process; any use of random before it would shift this value
	// and all those below.
	EXPECT_TRUE(sameNumber(call(L"random"), 0.81472367f));

	// Two movies' global objects, and the class reached through either, share the one generator.
	Random reference(5489);
	// Discards the number matching the draw just made, so that both generators stand at the second
	// one.
	reference.next();
	Ref<ActionContext> other = makeContext();
	for (int32_t i = 0; i < 2000; ++i)
	{
		// The division runs in long double, which holds a 32-bit integer exactly, and rounds to
		// float once at the end. Dividing in float would round the draw first and could differ in
		// the last bit.
		const float expected = float((long double)reference.next() / 4294967295.0L);
		// Even passes draw through the fixture's movie and odd ones through the other. A generator
		// per movie would fall out of step with the reference at once.
		ActionContext* calling = (i % 2) ? other.ptr() : context.ptr();
		ActionValue math;
		ASSERT_TRUE(calling->getGlobal()->getMember(L"Math", math));
		// Pass 0 is the second draw of the process, hence i + 2 in the message; the last pass is
		// draw 2001.
		ASSERT_TRUE(sameNumber(callMethod(calling, math.getObject(), L"random"), expected)) << "draw " << i + 2;
	}
}
