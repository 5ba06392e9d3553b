#include <functional>
#include <string>
#include <thread>
#include <gtest/gtest.h>
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/AsObject.h"
#include "MoviePlayerSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// What a movie holds beyond its own objects: structures hung on the prototypes every movie shares,
// and what waits to be destroyed when the movie's thread ends.

namespace
{

//! Pushes the variable's value.
Asm& var(Asm& a, const char* name)
{
	return a.push({ Asm::str(name) }).op(op::GetVariable);
}

//! Pushes Object.prototype.
Asm& objectPrototype(Asm& a)
{
	return var(a, "Object").push({ Asm::str("prototype") }).op(op::GetMember);
}

//! The root's member "done" is true.
bool isDone(const PlayedMovie& played)
{
	ActionValue done;
	return played.root()->getMember(L"done", done) && done.asBoolean();
}

//! Frames enough for a movie to finish what it builds, however its frames are cut.
constexpr int32_t c_frameCeiling = 2000;

//! Steps until the condition holds, at most c_frameCeiling frames; whether it held.
bool stepUntil(PlayedMovie& played, const std::function<bool()>& condition)
{
	for (int32_t i = 0; i < c_frameCeiling && !condition(); ++i)
		played.step();
	return condition();
}

//! Objects of a cycle a play hangs on the shared Object prototype.
constexpr int32_t c_cycleLength = 20000;

//! Objects of ended movies besides that cycle: its head, and a few more that the collection may not have reached yet.
constexpr int32_t c_leftoverSlack = 64;

/*! first = c = {}; when `hung`, Object.prototype.zz = first (overwriting whatever was there); then
 * each frame c = {next: c} until there are c_cycleLength more; for a cycle first.next = c; done = true.
 */
Bytes chainMovie(bool cycle, bool hung)
{
	Asm a;
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.push({ Asm::str("first"), Asm::num(0) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("c") }), "first").op(op::SetVariable);
	if (hung)
		var(objectPrototype(a).push({ Asm::str("zz") }), "first").op(op::SetMember);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.label("loop");
	var(a, "n").push({ Asm::num(float(c_cycleLength)) }).op(op::Less2).op(op::Not).ifTrue("built");
	var(a.push({ Asm::str("c"), Asm::str("next") }), "c").push({ Asm::num(1) }).op(op::InitObject).op(op::SetVariable);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	if (cycle)
		var(var(a, "first").push({ Asm::str("next") }), "c").op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

/*! Walks Object.prototype.zz along "next" until it comes back, at most one more than the cycle's
 * length, and traces the steps taken.
 */
Bytes cycleWalkMovie()
{
	// c = Object.prototype.zz; i = 0;
	// do { c = c.next; i++; } while (c != Object.prototype.zz && i < length + 1); trace(i);
	Asm a;
	objectPrototype(a.push({ Asm::str("c") })).push({ Asm::str("zz") }).op(op::GetMember).op(op::SetVariable);
	a.push({ Asm::str("i"), Asm::num(0) }).op(op::SetVariable);
	a.label("walk");
	var(a.push({ Asm::str("c") }), "c").push({ Asm::str("next") }).op(op::GetMember).op(op::SetVariable);
	var(a.push({ Asm::str("i") }), "i").op(op::Increment).op(op::SetVariable);
	objectPrototype(var(a, "c")).push({ Asm::str("zz") }).op(op::GetMember).op(op::Equals2).ifTrue("back");
	var(a, "i").push({ Asm::num(float(c_cycleLength + 1)) }).op(op::Less2).ifTrue("walk");
	a.label("back");
	var(a, "i").op(op::Trace);
	return doActions(a);
}

//! The objects ended movies left once the frames of an idle movie no longer lower their count.
int32_t settledLeftovers()
{
	PlayedMovie idle(movieOfFrames({ showFrame() }, 1));
	int32_t count = ActionContext::getLeftObjectCount();
	for (int32_t unchanged = 0, i = 0; unchanged < 200 && i < c_frameCeiling; ++i)
	{
		idle.step();
		const int32_t now = ActionContext::getLeftObjectCount();
		unchanged = now == count ? unchanged + 1 : 0;
		count = now;
	}
	return count;
}

}

/* Each play hung a cycle on Object.prototype, where every later movie still reaches it, and the
 * next play's overwriting of the member left the old cycle to nothing but itself: nothing collected
 * it, and each play kept one more. Now the objects that outlive a movie stay collectable: after four
 * plays one cycle is alive, whole, and a later movie walks it; once the member is deleted it goes too.
 */
TEST(MovieMemoryTest, ACycleHungOnASharedPrototypeGoesOnceNothingHoldsIt)
{
	const int32_t before = settledLeftovers();
	for (int32_t play = 0; play < 4; ++play)
	{
		PlayedMovie played(movieOfFrames({ chainMovie(true, true), showFrame() }, 1));
		ASSERT_TRUE(stepUntil(played, [&] { return isDone(played); })) << play;
		EXPECT_EQ(played.warnings, Lines{}) << play;
	}
	// The last play's cycle, and its head.
	const int32_t after = settledLeftovers();
	EXPECT_LE(after, before + c_cycleLength + c_leftoverSlack);
	EXPECT_GE(after, c_cycleLength + 1);

	{
		PlayedMovie walker(movieOfFrames({ cycleWalkMovie(), showFrame() }, 1));
		EXPECT_EQ(walker.step(), Lines{ std::to_wstring(c_cycleLength + 1) });
	}

	ActionValue prototype;
	ASSERT_TRUE(AsObject::getInstance()->getLocalMember(L"prototype", prototype));
	EXPECT_TRUE(prototype.getObject()->deleteMember(L"zz"));
	EXPECT_LE(settledLeftovers(), before + c_leftoverSlack);
}

namespace
{

struct QueueCase
{
	const char* name;
	//! Whether the movie closes its chain into a cycle.
	bool cycle;
	/*! Lets go of the structure while the thread has no time to destroy it: the chain's first link
	 * goes and leaves the next waiting; the cycle is collected and waits whole.
	 */
	std::function<void(ActionContext* context, Ref<ActionObject>& head)> drop;
};

const QueueCase c_queueCases[] = {
	{ "chain", false, [](ActionContext*, Ref<ActionObject>& head) { head = nullptr; } },
	{ "cycle", true, [](ActionContext* context, Ref<ActionObject>& head) {
		head = nullptr;
		EXPECT_GE(context->collectCycles(), c_cycleLength + 1);
	} },
};

class ThreadEndTest : public testing::TestWithParam<QueueCase>
{
};

}

/* A movie torn down on a thread that then ended left what waited to be destroyed in that thread's
 * queues, out of every reach. The thread's end destroys it: the movie's context, held here, is left
 * with no object and nothing holding it.
 */
TEST_P(ThreadEndTest, AThreadThatEndsLeavesNothingWaiting)
{
	const QueueCase& c = GetParam();
	Ref<ActionContext> context;
	int32_t waiting = 0;
	std::thread thread([&] {
		PlayedMovie played(movieOfFrames({ chainMovie(c.cycle, false), showFrame() }, 1));
		ASSERT_TRUE(stepUntil(played, [&] { return isDone(played); }));
		context = played.player->getContext();
		Ref<ActionObject> head;
		{
			ActionValue last;
			ASSERT_TRUE(played.root()->getMember(L"c", last));
			head = last.getObject();
		}
		played.player->destroy();
		played.player = nullptr;
		{
			const ActionObject::ReleaseTime none(0.0);
			c.drop(context, head);
		}
		waiting = context->getObjectCount();
	});
	thread.join();
	ASSERT_TRUE(context);
	EXPECT_GT(waiting, 0);
	EXPECT_EQ(context->getObjectCount(), 0);
	EXPECT_EQ(context->getReferenceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Structures, ThreadEndTest, testing::ValuesIn(c_queueCases), caseName<QueueCase>);
