#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <gtest/gtest.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// A native method the game binds, or the interpreter itself, may fail to get memory. The failure
// stops the script that asked with one line; it never leaves the interpreter to end the process,
// and the movie plays on.

namespace
{
// A namespace of its own: a unity batch puts other movie tests' helpers beside these.
namespace memory
{

const std::wstring c_memoryStop = L"Script stopped; out of memory";

// Calls of the failing natives.
int32_t s_calls = 0;

//! As a heap with no memory left answers.
void failToAllocate(CallArgs&)
{
	++s_calls;
	throw std::bad_alloc();
}

//! As a container asked for more than it may hold answers, before it asks the heap.
void askForTooMuch(CallArgs&)
{
	++s_calls;
	std::wstring text;
	text.reserve(text.max_size() + 1);
}

struct Failure
{
	const char* name;
	void (*native)(CallArgs&);
};

const Failure c_failures[] = {
	{ "std::bad_alloc", failToAllocate },
	{ "std::length_error", askForTooMuch },
};

Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! failing(), its result dropped.
Asm& callFailing(Asm& a)
{
	return a.push({ Asm::num(0), Asm::str("failing") }).op(op::CallFunction).op(op::Pop);
}

struct RouteCase
{
	const char* name;
	//! The movie's one frame action; "failing" is the native on the global object.
	std::function<void(Asm&)> program;
	//! Calls of the native over three frames, at least: two or more show that a later frame calls again.
	int32_t calls;
};

//! trace("before"); failing(); trace("after").
Asm& traceAround(Asm& a)
{
	return callFailing(a.push({ Asm::str("before") }).op(op::Trace)).push({ Asm::str("after") }).op(op::Trace);
}

//! this.onEnterFrame = function () { <body> }.
Asm& onEnterFrame(Asm& a, const std::function<void(Asm&)>& body)
{
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	body(a);
	return a.endFunction().op(op::SetMember);
}

const RouteCase c_routes[] = {
	// From the frame's own actions, which run once.
	{ "an action", [](Asm& a) { traceAround(a); }, 1 },
	// From a script function the player calls every frame.
	{ "a handler's script", [](Asm& a) { onEnterFrame(a, [](Asm& b) { traceAround(b); }); }, 2 },
	// The native itself as the handler: the player calls it with no action between.
	{ "the player", [](Asm& a) { var(var(a, "this").push({ Asm::str("onEnterFrame") }), "failing").op(op::SetMember); }, 2 },
	// Called back by a builtin: [2, 1, 3].sort(failing), then trace("after").
	{ "a builtin", [](Asm& a) {
		onEnterFrame(a, [](Asm& b) {
			var(b, "failing").push({ Asm::num(1), Asm::num(3), Asm::num(1), Asm::num(2), Asm::num(3) }).op(op::InitArray);
			b.push({ Asm::str("sort") }).op(op::CallMethod).op(op::Pop).push({ Asm::str("after") }).op(op::Trace);
		}); }, 2 },
};

class AllocationFailureTest : public testing::TestWithParam<RouteCase>
{
};

/* Each route to a failing native, each kind of failure: the script that called it stops at once,
 * nothing after the call runs, one line is written once per movie, and the frames after play on as
 * before, calling it again.
 */
TEST_P(AllocationFailureTest, StopsTheScriptWithALineAndPlaysOn)
{
	const RouteCase& c = GetParam();
	for (const Failure& failure : c_failures)
	{
		SCOPED_TRACE(failure.name);
		Asm program;
		c.program(program);
		PlayedMovie played(movieOfFrames({ doActions(program), showFrame() }, 1));
		played.player->getContext()->getGlobal()->setMember(L"failing", ActionValue(createNativeMethod(failure.native)));
		s_calls = 0;
		Lines traces;
		Lines warnings;
		for (int32_t frame = 0; frame < 3; ++frame)
		{
			played.step();
			EXPECT_TRUE(played.ran);
			traces.insert(traces.end(), played.traces.begin(), played.traces.end());
			warnings.insert(warnings.end(), played.warnings.begin(), played.warnings.end());
		}
		EXPECT_GE(s_calls, c.calls);
		EXPECT_EQ(std::count(traces.begin(), traces.end(), L"after"), 0);
		EXPECT_LE(std::count(traces.begin(), traces.end(), L"before"), s_calls);
		EXPECT_EQ(warnings, Lines{ c_memoryStop });
	}
}

INSTANTIATE_TEST_SUITE_P(Routes, AllocationFailureTest, testing::ValuesIn(c_routes), caseName<RouteCase>);

}
}
