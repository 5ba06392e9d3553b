/*
 * Checks the easing functions of the mx.transitions.easing classes by calling them as script
 * methods with a time, a begin value, a change and a duration. allFunctions lists the functions
 * and isStraightLine splits them by the curve they are expected to follow, so that one test covers
 * the linear ones in a loop and another the Regular and Elastic curves with worked values. The
 * fixture's two ease overloads carry the calls: the one taking floats wraps them and forwards to
 * the one taking script values. Further tests feed extreme input and check where the functions
 * live on the class objects.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include "Core/Math/Random.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Back.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Bounce.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Elastic.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_None.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Regular.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Strong.h"
#include "ActionTestUtilities.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

const float c_nan = std::numeric_limits<float>::quiet_NaN();
const float c_infinity = std::numeric_limits<float>::infinity();

// One function to call: the names select the expected curve and label failures, while the class
// object is the receiver of the call. The pointer does not own it.
struct EasingFunction
{
	const wchar_t* className;
	const wchar_t* name;
	ActionClass* classObject;
};

// Yields 19 entries: easeIn, easeInOut and easeOut for six classes, plus easeNone, which is listed
// for None alone.
std::vector<EasingFunction> allFunctions()
{
	std::vector<EasingFunction> functions;
	const std::pair<const wchar_t*, ActionClass*> classes[] = {
		{ L"Back", As_mx_transitions_easing_Back::getInstance() },
		{ L"Bounce", As_mx_transitions_easing_Bounce::getInstance() },
		{ L"Elastic", As_mx_transitions_easing_Elastic::getInstance() },
		{ L"None", As_mx_transitions_easing_None::getInstance() },
		{ L"Regular", As_mx_transitions_easing_Regular::getInstance() },
		{ L"Strong", As_mx_transitions_easing_Strong::getInstance() },
	};
	for (const auto& [name, classObject] : classes)
	{
		for (const wchar_t* function : { L"easeIn", L"easeInOut", L"easeOut", L"easeNone" })
		{
			if (std::wstring(function) != L"easeNone" || std::wstring(name) == L"None")
				functions.push_back({ name, function, classObject });
		}
	}
	return functions;
}

// Despite their names, Back, Bounce and Strong are expected to be linear here, and so are
// Elastic's easeIn and easeInOut. The exceptions are the Regular functions and Elastic's easeOut.
bool isStraightLine(const EasingFunction& f)
{
	const std::wstring name = f.className;
	return name != L"Regular" && !(name == L"Elastic" && std::wstring(f.name) == L"easeOut");
}

class EasingTest : public ::testing::Test
{
protected:
	ActionValue ease(const EasingFunction& f, std::vector<ActionValue> args)
	{
		return callMethod(context, f.classObject, f.name, std::move(args));
	}

	// The arguments are time t, begin value b, change c (not the end value) and duration d. The
	// end value is thus b + c.
	float ease(const EasingFunction& f, float t, float b, float c, float d)
	{
		const ActionValue value = ease(f, { number(t), number(b), number(c), number(d) });
		EXPECT_TRUE(value.isNumber());
		return value.getNumber();
	}

	Ref<ActionContext> context = makeContext();
};

}

TEST_F(EasingTest, StraightLinesFromBeginToEnd)
{
	int32_t lines = 0;
	for (const EasingFunction& f : allFunctions())
	{
		if (!isStraightLine(f))
			continue;
		++lines;
		// A quarter of the time gives a quarter of the change: 10 + 20 * 1 / 4 = 15.
		EXPECT_EQ(ease(f, 1.0f, 10.0f, 20.0f, 4.0f), 15.0f) << f.className << L"." << f.name;
		EXPECT_EQ(ease(f, 0.0f, 10.0f, 20.0f, 4.0f), 10.0f) << f.className << L"." << f.name;
		EXPECT_EQ(ease(f, 4.0f, 10.0f, 20.0f, 4.0f), 30.0f) << f.className << L"." << f.name;
		EXPECT_EQ(ease(f, 1.0f, 0.0f, 10.0f, 2.0f), 5.0f) << f.className << L"." << f.name;
		// Strings count as 0, whatever their text.
		EXPECT_EQ(ease(f, { text(L"5"), number(10.0f), number(20.0f), number(4.0f) }).getNumber(), 10.0f);
	}
	// Guards against a loop that skips too much: 19 functions less three of Regular and one of
	// Elastic leave 15.
	EXPECT_EQ(lines, 15);
}

TEST_F(EasingTest, RegularCubicsAndElasticWave)
{
	const As_mx_transitions_easing_Regular* regular = As_mx_transitions_easing_Regular::getInstance();
	// EasingFunction holds a pointer to a non-const class object, hence the cast; the two entries
	// below reuse it.
	const EasingFunction in{ L"Regular", L"easeIn", const_cast<As_mx_transitions_easing_Regular*>(regular) };
	const EasingFunction out{ L"Regular", L"easeOut", in.classObject };
	const EasingFunction inOut{ L"Regular", L"easeInOut", in.classObject };
	// Cubic in t / d = 0.5: easeIn gives 8 * 0.5^3 = 1, and easeOut mirrors it with 8 * (1 -
	// 0.5^3) = 7.
	EXPECT_EQ(ease(in, 1.0f, 0.0f, 8.0f, 2.0f), 1.0f);
	EXPECT_EQ(ease(out, 1.0f, 0.0f, 8.0f, 2.0f), 7.0f);
	// Each half of easeInOut is a cubic over half the duration and half the change: 4 * 0.5^3 =
	// 0.5 here, and 8 - 0.5 = 7.5 at the mirrored time. The halves meet at 4.
	EXPECT_EQ(ease(inOut, 0.5f, 0.0f, 8.0f, 2.0f), 0.5f);
	EXPECT_EQ(ease(inOut, 1.5f, 0.0f, 8.0f, 2.0f), 7.5f);
	EXPECT_EQ(ease(inOut, 1.0f, 0.0f, 8.0f, 2.0f), 4.0f);
	EXPECT_EQ(ease(in, 2.0f, 5.0f, 8.0f, 2.0f), 13.0f);
	EXPECT_EQ(ease(out, 0.0f, 5.0f, 8.0f, 2.0f), 5.0f);

	const EasingFunction elastic{ L"Elastic", L"easeOut", As_mx_transitions_easing_Elastic::getInstance() };
	// Times at or before 0 give the begin value and times at or after the duration give the end
	// value, exactly and without the wave.
	EXPECT_EQ(ease(elastic, 0.0f, 3.0f, 10.0f, 2.0f), 3.0f);
	EXPECT_EQ(ease(elastic, -1.0f, 3.0f, 10.0f, 2.0f), 3.0f);
	EXPECT_EQ(ease(elastic, 2.0f, 3.0f, 10.0f, 2.0f), 13.0f);
	EXPECT_EQ(ease(elastic, 5.0f, 3.0f, 10.0f, 2.0f), 13.0f);
	// It passes the end value at 0.075 d and crests at 0.15 d at b + (2^-1.5 + 1) c.
	EXPECT_NEAR(ease(elastic, 0.15f, 3.0f, 10.0f, 2.0f), 13.0f, 1e-5f);
	EXPECT_NEAR(ease(elastic, 0.3f, 0.0f, 1.0f, 2.0f), 1.0f + std::pow(2.0, -1.5), 1e-5);
	// At 0.3 d the wave is at its trough, and the amplitude has decayed to 2^-3, so the value is
	// 0.875.
	EXPECT_NEAR(ease(elastic, 0.6f, 0.0f, 1.0f, 2.0f), 1.0f - std::pow(2.0, -3.0), 1e-5);
	// A NaN time passes through to the result; only finite input is promised a result that is not
	// NaN.
	EXPECT_TRUE(std::isnan(ease(elastic, c_nan, 0.0f, 1.0f, 2.0f)));
}

// A duration of 0 and overflowing arithmetic would give infinities or NaN: the result is the end
// value once the time has reached the duration, the begin value before.
TEST_F(EasingTest, FiniteInputNeverGivesNaN)
{
	for (const EasingFunction& f : allFunctions())
	{
		// Elastic's wave starts at its begin value whatever the duration.
		const bool elastic = !isStraightLine(f) && std::wstring(f.className) == L"Elastic";
		// With time and duration both 0 the time counts as having reached the duration, so the end
		// value 10 + 20 = 30 is expected. Elastic's easeOut is the exception.
		EXPECT_EQ(ease(f, 0.0f, 10.0f, 20.0f, 0.0f), elastic ? 10.0f : 30.0f) << f.className << L"." << f.name;
		EXPECT_EQ(ease(f, 1.0f, 10.0f, 20.0f, 0.0f), 30.0f) << f.className << L"." << f.name;
		EXPECT_EQ(ease(f, 0.0f, 10.0f, 0.0f, 0.0f), 10.0f) << f.className << L"." << f.name;
		// The quotient 1e30 / 1e-30 overflows a float to infinity, and infinity times a change of
		// 0 would be NaN.
		EXPECT_EQ(ease(f, 1e30f, 10.0f, 0.0f, 1e-30f), 10.0f) << f.className << L"." << f.name;
		EXPECT_EQ(ease(f, 1e30f, 10.0f, 3e38f, 1e-30f), 10.0f + 3e38f) << f.className << L"." << f.name;
		EXPECT_FALSE(std::isnan(ease(f, -1.0f, 10.0f, 20.0f, 0.0f))) << f.className << L"." << f.name;
	}

	// Both signed zeros, denormals, and values close to the largest float, whose sums and products
	// overflow.
	const float edges[] = { 0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 2.0f, 1e-45f, -1e-45f, 1e-30f, 1e30f, -1e30f, 3.4e38f, -3.4e38f };
	const size_t edgeCount = sizeof(edges) / sizeof(edges[0]);
	// The fixed seed repeats the same sequence on each run, so a failing combination comes back.
	Random random(77);
	// About half the draws are edge values; the rest are arbitrary bit patterns, redrawn while
	// they spell an infinity or NaN.
	auto draw = [&]() {
		if (random.next() % 2)
			return edges[random.next() % edgeCount];
		float value;
		do
		{
			const uint32_t bits = random.next();
			std::memcpy(&value, &bits, sizeof(value));
		} while (!std::isfinite(value));
		return value;
	};
	for (const EasingFunction& f : allFunctions())
	{
		for (int32_t i = 0; i < 2000; ++i)
		{
			// Separate declarators are initialized from left to right, so the draws reach t, b, c
			// and d in a fixed order. As function arguments their order would be up to the
			// compiler.
			const float t = draw(), b = draw(), c = draw(), d = draw();
			// An infinite result is accepted here; only NaN fails.
			ASSERT_FALSE(std::isnan(ease(f, t, b, c, d))) << f.className << L"." << f.name << " " << t << " " << b << " " << c << " " << d;
		}
	}
}

TEST_F(EasingTest, ClassesCarryTheFunctionsOnTheirPrototypes)
{
	for (const EasingFunction& f : allFunctions())
	{
		ActionValue prototype;
		ASSERT_TRUE(f.classObject->getLocalMember(L"prototype", prototype));
		ActionValue own;
		// The class object has no such member of its own, yet getMember below finds the function,
		// and it is the same object as the one on the prototype.
		EXPECT_FALSE(f.classObject->getLocalMember(f.name, own));
		ActionValue viaClass;
		ActionValue viaPrototype;
		ASSERT_TRUE(f.classObject->getMember(f.name, viaClass));
		ASSERT_TRUE(prototype.getObject()->getLocalMember(f.name, viaPrototype));
		EXPECT_EQ(viaClass.getObject(), viaPrototype.getObject());
		EXPECT_TRUE(f.classObject->construct(context, ActionValueArray()).isUndefined());
	}

	// A plain call gives undefined; new gives an object through which the functions are found.
	ScriptRunner runner;
	// The program is trace(typeof mx.transitions.easing.Strong()); s = new
	// mx.transitions.easing.Regular(); trace(s.easeOut(1, 0, 8, 2)). Arguments are pushed last
	// first, followed by their count, the receiver and the method name.
	Asm program;
	program.push({ Asm::num(0), Asm::str("mx") }).op(op::GetVariable).push({ Asm::str("transitions") }).op(op::GetMember)
		.push({ Asm::str("easing") }).op(op::GetMember).push({ Asm::str("Strong") }).op(op::CallMethod).op(op::TypeOf).op(op::Trace)
		.push({ Asm::str("s"), Asm::num(0), Asm::str("mx") }).op(op::GetVariable).push({ Asm::str("transitions") }).op(op::GetMember)
		.push({ Asm::str("easing") }).op(op::GetMember).push({ Asm::str("Regular") }).op(op::NewMethod).op(op::SetVariable)
		.push({ Asm::num(2), Asm::num(8), Asm::num(0), Asm::num(1), Asm::num(4), Asm::str("s") }).op(op::GetVariable)
		.push({ Asm::str("easeOut") }).op(op::CallMethod).op(op::Trace);
	EXPECT_EQ(runner.run(program), (Traces{ L"undefined", L"7" }));
}
