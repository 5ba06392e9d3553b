/*
 * Fills the Math prototype from two tables, one of constants and one of member functions bound to
 * the shared class object, so a new function needs a method and a table row. The one-argument
 * trigonometric functions, exp, log and sqrt go through unary, which widens the argument and
 * rounds the result once. abs, ceil, floor, max, min and round stay in float, where their results
 * are exact. Only random uses state of the class object, and each call to it advances the shared
 * generator.
 */
#include "Flash/Action/Classes/AsMath.h"

#include <cmath>
#include <numbers>
#include "Core/Math/FloatFunctions.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsMath", AsMath, ActionClass)

namespace
{

float argument(const CallArgs& ca, uint32_t index)
{
	// The index is not compared with the argument count: a call without arguments still reads
	// index 0 and relies on the array answering for a missing one.
	return ca.args[index].asNumber();
}

// A function of one argument in extended precision, rounded once to a script number.
template <typename Function>
void unary(CallArgs& ca, Function function)
{
	ca.ret = ActionValue(float(function((long double)argument(ca, 0))));
}

}

Ref<AsMath> AsMath::getInstance()
{
	return getSingleInstance<AsMath>();
}

AsMath::AsMath() : ActionClass(L"Math"), m_random(5489)
{
}

void AsMath::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));

	const struct
	{
		const wchar_t* name;
		// Held as double and narrowed once when stored, so sqrt1_2 is divided before it is rounded
		// to a script number.
		double value;
	} constants[] = {
		{ L"e", std::numbers::e },
		{ L"ln2", std::numbers::ln2 },
		{ L"log2e", std::numbers::log2e },
		{ L"ln10", std::numbers::ln10 },
		{ L"log10e", std::numbers::log10e },
		{ L"pi", std::numbers::pi },
		{ L"sqrt1_2", std::numbers::sqrt2 / 2.0 },
		{ L"sqrt2", std::numbers::sqrt2 },
	};
	for (const auto& constant : constants)
		prototype->setMember(constant.name, ActionValue(float(constant.value)));

	const struct
	{
		const wchar_t* name;
		void (AsMath::*method)(CallArgs&);
	} functions[] = {
		{ L"abs", &AsMath::Math_abs },
		{ L"acos", &AsMath::Math_acos },
		{ L"asin", &AsMath::Math_asin },
		{ L"atan", &AsMath::Math_atan },
		{ L"atan2", &AsMath::Math_atan2 },
		{ L"ceil", &AsMath::Math_ceil },
		{ L"cos", &AsMath::Math_cos },
		{ L"exp", &AsMath::Math_exp },
		{ L"floor", &AsMath::Math_floor },
		{ L"log", &AsMath::Math_log },
		{ L"max", &AsMath::Math_max },
		{ L"min", &AsMath::Math_min },
		{ L"pow", &AsMath::Math_pow },
		{ L"random", &AsMath::Math_random },
		{ L"round", &AsMath::Math_round },
		{ L"sin", &AsMath::Math_sin },
		{ L"sqrt", &AsMath::Math_sqrt },
		{ L"tan", &AsMath::Math_tan },
	};
	for (const auto& function : functions)
		prototype->setMember(function.name, ActionValue(createNativeMethod(this, function.method)));

	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsMath::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsMath::Math_abs(CallArgs& ca)
{
	ca.ret = ActionValue(std::fabs(argument(ca, 0)));
}

void AsMath::Math_acos(CallArgs& ca)
{
	// Outside -1 to 1 the result is NaN, as it is for asin.
	unary(ca, [](long double x) { return std::acos(x); });
}

void AsMath::Math_asin(CallArgs& ca)
{
	unary(ca, [](long double x) { return std::asin(x); });
}

void AsMath::Math_atan(CallArgs& ca)
{
	unary(ca, [](long double x) { return std::atan(x); });
}

void AsMath::Math_atan2(CallArgs& ca)
{
	// The first argument is y.
	ca.ret = ActionValue(float(std::atan2((long double)argument(ca, 0), (long double)argument(ca, 1))));
}

void AsMath::Math_ceil(CallArgs& ca)
{
	ca.ret = ActionValue(std::ceil(argument(ca, 0)));
}

void AsMath::Math_cos(CallArgs& ca)
{
	unary(ca, [](long double x) { return std::cos(x); });
}

void AsMath::Math_exp(CallArgs& ca)
{
	unary(ca, [](long double x) { return std::exp(x); });
}

void AsMath::Math_floor(CallArgs& ca)
{
	ca.ret = ActionValue(std::floor(argument(ca, 0)));
}

void AsMath::Math_log(CallArgs& ca)
{
	// The natural logarithm: 0 gives negative infinity and a negative argument NaN.
	unary(ca, [](long double x) { return std::log(x); });
}

void AsMath::Math_max(CallArgs& ca)
{
	// Comparisons with NaN are false: a NaN after the first is skipped, a NaN first stays.
	float result = argument(ca, 0);
	// The first value is already the result, so the loop starts at 1; without arguments it does
	// not run and the answer is 0.
	for (uint32_t i = 1; i < ca.args.size(); ++i)
	{
		const float value = argument(ca, i);
		if (result < value)
			result = value;
	}
	ca.ret = ActionValue(result);
}

void AsMath::Math_min(CallArgs& ca)
{
	// Mirrors Math_max, with the same treatment of NaN; between equal values the earlier one
	// stays.
	float result = argument(ca, 0);
	for (uint32_t i = 1; i < ca.args.size(); ++i)
	{
		const float value = argument(ca, i);
		if (result > value)
			result = value;
	}
	ca.ret = ActionValue(result);
}

void AsMath::Math_pow(CallArgs& ca)
{
	// Unlike atan2, the other function of two arguments, this hands the floats on unwidened to the
	// engine's own pow.
	ca.ret = ActionValue(core::pow(argument(ca, 0), argument(ca, 1)));
}

void AsMath::Math_random(CallArgs& ca)
{
	// Both ends can occur: outputs near the top round to exactly 1.
	const uint32_t u = m_random.next();
	// The divisor is the largest 32-bit value, so 0 gives 0, 2147483648 gives about 0.5 and
	// 4294967295 gives 1. The division is done in long double because a float cannot hold every
	// 32-bit integer.
	ca.ret = ActionValue(float((long double)u / 4294967295.0L));
}

void AsMath::Math_round(CallArgs& ca)
{
	// Halves away from zero; NaN, the infinities and whole numbers come back as they are.
	const float x = argument(ca, 0);
	// Splitting off the fraction avoids adding 0.5 to the argument, a sum that could itself round
	// up: 0.49999997 would become 1. For -2.5 the magnitude is 2.5, whole is 2 and the fraction
	// 0.5, so rounded is 3 and the answer -3. For an infinity the fraction is NaN, the comparison
	// fails and whole is returned.
	const float magnitude = std::fabs(x);
	const float whole = std::trunc(magnitude);
	const float fraction = magnitude - whole;
	const float rounded = fraction >= 0.5f ? whole + 1.0f : whole;
	ca.ret = ActionValue(x < 0.0f ? -rounded : rounded);
}

void AsMath::Math_sin(CallArgs& ca)
{
	unary(ca, [](long double x) { return std::sin(x); });
}

void AsMath::Math_sqrt(CallArgs& ca)
{
	unary(ca, [](long double x) { return std::sqrt(x); });
}

void AsMath::Math_tan(CallArgs& ca)
{
	unary(ca, [](long double x) { return std::tan(x); });
}

}
