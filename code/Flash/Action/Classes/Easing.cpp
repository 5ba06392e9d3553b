/*
 * Computes the easing curves and builds the prototypes that offer them to scripts. A curve turns
 * elapsed time into a share of the change, adds the begin value and passes the computed result
 * through settled. The products are formed in a fixed order; regrouping them can change the
 * rounding.
 */
#include "Flash/Action/Classes/Easing.h"

#include <cmath>
#include "Core/Math/FloatFunctions.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash::easing
{
namespace
{

constexpr float c_twoPi = 6.2831855f;

// The curve's result, or the nearer end of the motion when finite input overflowed into no number.
float settled(float result, float t, float b, float c, float d)
{
	if (std::isfinite(result) || !std::isfinite(t) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d))
		return result;
	// With time and duration both 0, linear computes c / 0 * 0, which is NaN; t >= d holds, so the
	// end value is returned.
	return t >= d ? b + c : b;
}

}

float linear(float t, float b, float c, float d)
{
	const float slope = c / d;
	const float moved = slope * t;
	return settled(moved + b, t, b, c, d);
}

float regularIn(float t, float b, float c, float d)
{
	const float u = t / d;
	const float cu = c * u;
	const float cuu = cu * u;
	const float cuuu = cuu * u;
	return settled(cuuu + b, t, b, c, d);
}

float regularOut(float t, float b, float c, float d)
{
	const float u = t / d - 1.0f;
	const float uu = u * u;
	const float uuu = uu * u;
	const float scaled = (uuu + 1.0f) * c;
	return settled(scaled + b, t, b, c, d);
}

float regularInOut(float t, float b, float c, float d)
{
	const float half = d * 0.5f;
	const float u = t / half;
	float result;
	// u runs from 0 to 2. At u = 1 both branches give b + c / 2, so the halves meet without a
	// jump.
	if (u < 1.0f)
	{
		const float cu = c * u;
		const float cuu = cu * u;
		const float cuuu = cuu * u;
		const float halved = cuuu * 0.5f;
		result = halved + b;
	}
	else
	{
		const float w = u - 2.0f;
		const float ww = w * w;
		const float www = ww * w;
		const float scaled = (www + 2.0f) * c;
		const float halved = scaled * 0.5f;
		result = halved + b;
	}
	return settled(result, t, b, c, d);
}

float elasticOut(float t, float b, float c, float d)
{
	if (t <= 0.0f)
		return b;
	const float u = t / d;
	// Ends exactly on the target; the formula would still be off by about 0.0005 of the change
	// here.
	if (u >= 1.0f)
		return c + b;
	const float p = d * 0.3f;
	// A quarter period of shift makes the sine -1 at time 0, so the curve starts at b.
	const float s = p * 0.25f;
	const float decay = core::pow(2.0f, -10.0f * u);
	const float phase = ((u * d - s) / p) * c_twoPi;
	const float wave = std::sin(phase);
	// The last product and sums in extended precision, rounded once.
	const long double value = ((long double)decay * (long double)wave + 1.0L) * (long double)c + (long double)b;
	return settled(float(value), t, b, c, d);
}

Ref<ActionObject> createPrototype(std::initializer_list<std::pair<const wchar_t*, void (*)(CallArgs&)>> members)
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	for (const auto& [name, body] : members)
		prototype->setMember(name, ActionValue(createNativeMethod(body)));
	return prototype;
}

}
