#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/AsObject.h"
#include "LeftoverSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// A cycle a movie's script closes through an object its context made for it (its Key and Mouse,
// their methods, the global functions, the global object, the root) goes with the movie, or with
// the last reference to it once the movie has ended.

namespace
{

//! Pushes the variable's value.
Asm& pushVar(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! Pushes Object.prototype.
Asm& pushObjectPrototype(Asm& a)
{
	return pushVar(a, "Object").push({ Asm::str("prototype") }).op(op::GetMember);
}

//! The shared Object prototype.
ActionObject* objectPrototype()
{
	ActionValue prototype;
	return AsObject::getInstance()->getLocalMember(L"prototype", prototype) ? prototype.getObject() : nullptr;
}

struct NativeCase
{
	const char* name;
	//! A variable, then members of it: the object the cycle goes through.
	std::vector<const char*> path;
};

const NativeCase c_nativeCases[] = {
	{ "Key", { "Key" } },
	{ "Mouse", { "Mouse" } },
	{ "Key.isDown", { "Key", "isDown" } },
	{ "Key.addListener", { "Key", "addListener" } },
	{ "getUrl", { "getUrl" } },
	{ "setInterval", { "setInterval" } },
	{ "clearInterval", { "clearInterval" } },
	{ "_global", { "_global" } },
	{ "_root", { "_root" } },
};

//! Pushes the object the path names.
Asm& pushPath(Asm& a, const std::vector<const char*>& path)
{
	pushVar(a, path.front());
	for (size_t i = 1; i < path.size(); ++i)
		a.push({ Asm::str(path[i]) }).op(op::GetMember);
	return a;
}

/*! h = {p: x}; c = h; then c = {next: c} until the chain has `length` objects; x.cyc = c; done =
 * true: a cycle of `length` script objects through x, which the DoAction before it set.
 */
Asm& hangChain(Asm& a, int32_t length)
{
	a.push({ Asm::str("h"), Asm::str("p") });
	pushVar(a, "x").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	pushVar(a.push({ Asm::str("c") }), "h").op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(1) }).op(op::SetVariable);
	a.label("loop");
	pushVar(a, "n").push({ Asm::num(float(length)) }).op(op::Less2).op(op::Not).ifTrue("built");
	a.push({ Asm::str("c"), Asm::str("next") });
	pushVar(a, "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	pushVar(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	pushVar(pushVar(a, "x").push({ Asm::str("cyc") }), "c").op(op::SetMember);
	return a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
}

//! A movie that hangs the chain on its own object of the path.
Movie hangingOnItsOwn(const NativeCase& c, int32_t length)
{
	Asm a;
	pushPath(a.push({ Asm::str("x") }), c.path).op(op::SetVariable);
	hangChain(a, length);
	return movieOfFrames({ doActions(a), showFrame() }, 1);
}

//! Object.prototype.zk = the object of the path; done = true.
Movie leavingOnThePrototype(const NativeCase& c)
{
	Asm a;
	pushObjectPrototype(a).push({ Asm::str("zk") });
	pushPath(a, c.path).op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	return movieOfFrames({ doActions(a), showFrame() }, 1);
}

//! A movie that hangs the chain on what the movie before it left on Object.prototype.zk.
Movie hangingOnTheLeftOne(int32_t length)
{
	Asm a;
	pushObjectPrototype(a.push({ Asm::str("x") })).push({ Asm::str("zk") }).op(op::GetMember).op(op::SetVariable);
	hangChain(a, length);
	return movieOfFrames({ doActions(a), showFrame() }, 1);
}

/*! Plays the movie until its root is done, then destroys it; its context, which held at least
 * `length` objects.
 */
Ref<ActionContext> playToTheEnd(const Movie& movie, int32_t length)
{
	PlayedMovie played(movie);
	const bool done = stepUntil(played, [&] { return isDone(played); });
	EXPECT_TRUE(done);
	EXPECT_EQ(played.warnings, Lines{});
	Ref<ActionContext> context = played.player->getContext();
	EXPECT_GE(context->getObjectCount(), length);
	return context;
}

//! Chains collected when their movie ends, and left to the collection of leftovers after it (more than c_objectsCollectedAtEnd).
const int32_t c_lengths[] = { 100, int32_t(ActionContext::c_objectsCollectedAtEnd) + 4000 };

//! Lets go of what a play left on the shared prototype, however the test ended.
struct SharedMemberGuard
{
	~SharedMemberGuard()
	{
		if (ActionObject* prototype = objectPrototype())
			prototype->deleteMember(L"zk");
		settledLeftovers();
	}
};

class OwnNativeCycleTest : public testing::TestWithParam<NativeCase>
{
};

/* The context made its global object, Key, Mouse, their methods, the player's global functions and
 * the root outside any script's scope: no context owned them, so a cycle a script closed through
 * one of them (Key.cyc = h; h.p = Key) was held from elsewhere as far as any collection could tell,
 * and lived for ever, every play adding one. They are the context's now: each cycle goes with its
 * movie, a small one at its end, a large one with the leftovers in the frames after.
 */
TEST_P(OwnNativeCycleTest, ACycleThroughTheMoviesOwnObjectGoesWithIt)
{
	AsObject::getInstance();
	const int32_t before = settledLeftovers();
	for (const int32_t length : c_lengths)
	{
		const Ref<ActionContext> context = playToTheEnd(hangingOnItsOwn(GetParam(), length), length);
		ASSERT_TRUE(context);
		EXPECT_TRUE(context->hasEnded()) << length;
		EXPECT_LE(settledLeftovers(), before) << length;
		EXPECT_EQ(context->getObjectCount(), 0) << length;
		EXPECT_EQ(context->getInstanceCount(), 0) << length;
	}
}

INSTANTIATE_TEST_SUITE_P(Natives, OwnNativeCycleTest, testing::ValuesIn(c_nativeCases), caseName<NativeCase>);

class LeftNativeCycleTest : public testing::TestWithParam<NativeCase>
{
};

/* One movie leaves its object on a shared prototype, the next hangs its cycle on it. While the
 * prototype holds the object, the cycle stays whole; once it lets go, the collection of the
 * leftovers frees the cycle and the first movie's object with it.
 */
TEST_P(LeftNativeCycleTest, ACycleThroughWhatAnEndedMovieLeftGoesOnceLetGo)
{
	AsObject::getInstance();
	const SharedMemberGuard guard;
	const int32_t before = settledLeftovers();
	const Ref<ActionContext> leaving = playToTheEnd(leavingOnThePrototype(GetParam()), 0);
	ASSERT_TRUE(leaving);
	const int32_t length = c_lengths[1];
	const Ref<ActionContext> hanging = playToTheEnd(hangingOnTheLeftOne(length), length);
	ASSERT_TRUE(hanging);

	settledLeftovers();
	EXPECT_TRUE(leaving->hasEnded());
	EXPECT_TRUE(hanging->hasEnded());
	EXPECT_GE(leaving->getObjectCount(), 1);
	EXPECT_GE(hanging->getObjectCount(), length);

	objectPrototype()->deleteMember(L"zk");
	EXPECT_LE(settledLeftovers(), before);
	EXPECT_EQ(leaving->getObjectCount(), 0);
	EXPECT_EQ(hanging->getObjectCount(), 0);
	EXPECT_EQ(leaving->getInstanceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Natives, LeftNativeCycleTest, testing::ValuesIn(c_nativeCases), caseName<NativeCase>);

}
