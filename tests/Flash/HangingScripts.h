#pragma once

#include <cstdint>
#include "Tools/Swf/ActionAssembler.h"
#include "Tools/Swf/SwfTimelineWriter.h"

// Movies that take what the movie played before left on a shared prototype and hang a cycle of
// their own on it, for the movie tests and benchmarks alike.

namespace korvane::flash::test
{

//! What a play leaves on Object.prototype.zk, and so how the next one hangs its cycle on it.
enum class Leaving
{
	//! Its Key: the next adds its cycle's head as a listener.
	Key,
	//! Its Mouse, likewise.
	Mouse,
	//! A new tween of an object of its own: the next sets a member on it, and asks it to resume.
	Tween,
	//! A new plain object: the next sets a member on it.
	Plain
};

//! Pushes new mx.transitions.Tween({}, "x", mx.transitions.easing.None.easeNone, 0, 100, 1000, true).
inline swf::ActionAssembler& pushNewTween(swf::ActionAssembler& a)
{
	using Asm = swf::ActionAssembler;
	namespace op = swf::op;
	const auto member = [&a](const char* name) { a.push({ Asm::str(name) }).op(op::GetMember); };
	a.push({ Asm::boolean(true), Asm::num(1000), Asm::num(100), Asm::num(0), Asm::str("mx") }).op(op::GetVariable);
	for (const char* name : { "transitions", "easing", "None", "easeNone" })
		member(name);
	a.push({ Asm::str("x"), Asm::num(0) }).op(op::InitObject).push({ Asm::num(7), Asm::str("mx") }).op(op::GetVariable);
	member("transitions");
	return a.push({ Asm::str("Tween") }).op(op::NewMethod);
}

/*! The DoAction of a movie that sets prev = Object.prototype.zk and first = {k: prev} (the head
 * names what it hangs on), then in its onEnterFrame, over as many frames as it takes: c = {next: c}
 * until the cycle has `cycleLength` objects, first.next = c; hangs first on prev when there is one;
 * leaves its own on Object.prototype.zk; and sets done = true.
 */
inline swf::Bytes hangingMovie(Leaving leaving, int32_t cycleLength)
{
	using Asm = swf::ActionAssembler;
	namespace op = swf::op;
	Asm a;
	const auto var = [&a](const char* name) -> Asm& { return a.push({ Asm::str(name) }).op(op::GetVariable); };
	const auto objectPrototype = [&]() -> Asm& { return var("Object").push({ Asm::str("prototype") }).op(op::GetMember); };
	// prev.method(), or prev.method(first)
	const auto callOnPrev = [&](const char* method, bool withFirst) {
		if (withFirst)
			var("first");
		a.push({ Asm::num(withFirst ? 1.0f : 0.0f) });
		var("prev").push({ Asm::str(method) }).op(op::CallMethod).op(op::Pop);
	};

	a.push({ Asm::str("prev") });
	objectPrototype().push({ Asm::str("zk") }).op(op::GetMember).op(op::SetVariable);
	a.push({ Asm::str("first"), Asm::str("k") });
	var("prev").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	a.push({ Asm::str("c") });
	var("first").op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(1) }).op(op::SetVariable);
	var("this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	var("done").ifTrue("end");
	a.label("loop");
	var("n").push({ Asm::num(float(cycleLength)) }).op(op::Less2).op(op::Not).ifTrue("built");
	a.push({ Asm::str("c"), Asm::str("next") });
	var("c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	a.push({ Asm::str("n") });
	var("n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	var("first").push({ Asm::str("next") });
	var("c").op(op::SetMember);
	var("prev").op(op::Not).ifTrue("hung");
	if (leaving == Leaving::Key || leaving == Leaving::Mouse)
		callOnPrev("addListener", true);
	else
	{
		var("prev").push({ Asm::str("h") });
		var("first").op(op::SetMember);
		if (leaving == Leaving::Tween)
			callOnPrev("resume", false);
	}
	a.label("hung");
	objectPrototype().push({ Asm::str("zk") });
	if (leaving == Leaving::Key)
		var("Key");
	else if (leaving == Leaving::Mouse)
		var("Mouse");
	else if (leaving == Leaving::Tween)
		pushNewTween(a);
	else
		a.push({ Asm::num(0) }).op(op::InitObject);
	a.op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.label("end");
	a.endFunction().op(op::SetMember);
	return swf::doAction(a.end().code());
}

}
