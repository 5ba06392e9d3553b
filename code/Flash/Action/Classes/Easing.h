#pragma once

#include <initializer_list>
#include <utility>
#include "Core/Ref.h"
#include "Flash/Action/CallArgs.h"

namespace korvane::flash
{

class ActionObject;

/*! The curves of the easing classes, in single precision: time t, begin b, change c, duration d.
 * Where a curve's arithmetic gives no finite number although all four inputs are finite (a
 * duration of 0, an overflow), the result is the motion's end value b + c once t has reached d,
 * and its begin value b before: finite input never yields NaN. A NaN input still does.
 */
namespace easing
{

//! (c / d) · t + b.
float linear(float t, float b, float c, float d);

//! Cubic from rest.
float regularIn(float t, float b, float c, float d);

//! Cubic to rest.
float regularOut(float t, float b, float c, float d);

//! Cubic from rest to rest, the halves joined at d / 2.
float regularInOut(float t, float b, float c, float d);

//! A sine wave of period 0.3 · d decaying by 2^(−10 t / d) around the end value.
float elasticOut(float t, float b, float c, float d);

using Curve = float (*)(float, float, float, float);

//! The body of an easing function: the curve of the first four arguments as numbers (missing ones count as 0).
template <Curve curve>
void call(CallArgs& ca)
{
	ca.ret = ActionValue(curve(ca.args[0].asNumber(), ca.args[1].asNumber(), ca.args[2].asNumber(), ca.args[3].asNumber()));
}

/*! The prototype of an easing class: "__proto__" the Object class object, and one native
 * function per (name, body), in the order given.
 */
Ref<ActionObject> createPrototype(std::initializer_list<std::pair<const wchar_t*, void (*)(CallArgs&)>> members);

}

}
