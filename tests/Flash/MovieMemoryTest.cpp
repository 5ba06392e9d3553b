#include <malloc.h>
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include "Common/BuildKind.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/String.h"
#include "LeftoverSupport.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::flash::test;

// What a movie holds beyond its own objects: structures hung on the prototypes every movie shares,
// text wherever it is kept, and what waits to be destroyed when the movie's thread ends.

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

//! Objects each play of the pinning movie makes, all let go of at its end.
constexpr int32_t c_pinningObjects = 100000;

//! Plays of the pinning movie.
constexpr int32_t c_pinningPlays = 5;

/*! What a play may leave behind: its ended context, the object that holds it and the member that
 * holds the object, far less than a list of all the objects the play made.
 */
constexpr uint64_t c_leftAPlay = 16 * 1024;

/*! keep = []; then each frame keep.push({}) until it holds c_pinningObjects; then
 * Object.prototype[name] = {} and done = true.
 */
Bytes pinningMovie(const std::string& name)
{
	Asm a;
	a.push({ Asm::str("keep"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	var(a, "done").ifTrue("end");
	a.label("loop");
	var(a, "n").push({ Asm::num(float(c_pinningObjects)) }).op(op::Less2).op(op::Not).ifTrue("built");
	a.push({ Asm::num(0) }).op(op::InitObject).push({ Asm::num(1) });
	var(a, "keep").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.label("built");
	objectPrototype(a).push({ Asm::str(name), Asm::num(0) }).op(op::InitObject).op(op::SetMember);
	a.push({ Asm::str("done"), Asm::boolean(true) }).op(op::SetVariable);
	a.label("end");
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

//! Bytes the heap handed out and did not have back.
uint64_t heapInUse()
{
	return mallinfo2().uordblks;
}

//! Deletes what the plays hung on Object.prototype, however the test ended.
struct PinsGuard
{
	~PinsGuard()
	{
		ActionValue prototype;
		if (!AsObject::getInstance()->getLocalMember(L"prototype", prototype))
			return;
		for (int32_t play = 0; play < c_pinningPlays; ++play)
			prototype.getObject()->deleteMember(L"pin" + std::to_wstring(play));
		settledLeftovers();
	}
};

}

/* A movie that made many objects and hung one new object on Object.prototype each play kept, in the
 * ended context that object held, the list of all the objects the context ever had: the heap grew by
 * 4 MB a play for 500,000 objects. An ended context keeps no more than what is held: each play's
 * context holds its one object, and the heap stays within a few kilobytes a play.
 */
TEST(MovieMemoryTest, AnEndedContextKeepsNoMoreThanWhatIsHeld)
{
	AsObject::getInstance();
	const PinsGuard guard;
	std::vector<Ref<ActionContext>> contexts;
	uint64_t afterFirst = 0;
	for (int32_t play = 0; play < c_pinningPlays; ++play)
	{
		{
			PlayedMovie played(movieOfFrames({ pinningMovie("pin" + std::to_string(play)), showFrame() }, 1));
			ASSERT_TRUE(stepUntil(played, [&] { return isDone(played); })) << play;
			EXPECT_GE(played.player->getContext()->getObjectCount(), c_pinningObjects) << play;
			contexts.push_back(played.player->getContext());
		}
		settledLeftovers();
		if (play == 0)
			afterFirst = heapInUse();
	}
	for (const Ref<ActionContext>& context : contexts)
	{
		EXPECT_TRUE(context->hasEnded());
		EXPECT_EQ(context->getObjectCount(), 1);
	}
	const uint64_t grown = heapInUse() - std::min(afterFirst, heapInUse());
	EXPECT_TRUE(korvane::test::withinBound(grown, (c_pinningPlays - 1) * c_leftAPlay));
}

namespace
{

const std::wstring c_textStop = L"Script stopped; more than " + std::to_wstring(ActionContext::c_maxText) + L" characters of text in one movie";

//! The lines of the per-frame budget, whichever stops a frame first.
bool isBudgetLine(const std::wstring& line)
{
	return line == L"Script stopped; more than " + std::to_wstring(ActionVM1::c_workBudget) + L" units of text and array work in one execution"
		|| line == L"Script stopped; more than " + std::to_wstring(ActionVM1::c_actionBudget) + L" actions in one execution"
		|| line == L"Script stopped; more than 100 ms of actions in one execution";
}

struct TextCase
{
	const char* name;
	//! Keeps t, a new text, somewhere; n numbers them.
	std::function<void(Asm&)> keep;
};

//! Pushes t = s + n, a new text of 512 K characters and the digits of n.
Asm& newText(Asm& a)
{
	return var(var(a, "s"), "n").op(op::Add2);
}

const TextCase c_textCases[] = {
	// a.push(s + n)
	{ "in an array", [](Asm& a) {
		newText(a).push({ Asm::num(1) });
		var(a, "a").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	} },
	// this[s + n] = 1: the names
	{ "as names", [](Asm& a) {
		newText(var(a, "this")).push({ Asm::num(1) }).op(op::SetMember);
	} },
	// Object.prototype["t" + n] = s + n: on an object every movie shares
	{ "on a shared prototype", [](Asm& a) {
		newText(var(objectPrototype(a).push({ Asm::str("t") }), "n").op(op::Add2)).op(op::SetMember);
	} },
	// a.push(new String(s + n))
	{ "in boxed strings", [](Asm& a) {
		newText(a).push({ Asm::num(1), Asm::str("String") }).op(op::NewObject).push({ Asm::num(1) });
		var(a, "a").push({ Asm::str("push") }).op(op::CallMethod).op(op::Pop);
	} },
};

class TextBoundTest : public testing::TestWithParam<TextCase>
{
};

//! Frames enough to reach the bound: frames on the harness's clock are cut by their work budget, a few dozen such texts each.
constexpr int32_t c_textFrames = 20;

//! s = a text of 512 K characters; a = []; n = 0; then every frame, without end: keep s + n, n++.
Bytes textKeepingMovie(const std::function<void(Asm&)>& keep)
{
	Asm a;
	a.push({ Asm::str("s"), Asm::str("xxxxxxxx") }).op(op::SetVariable);
	for (int32_t i = 0; i < 16; ++i)
		var(var(a.push({ Asm::str("s") }), "s"), "s").op(op::Add2).op(op::SetVariable);
	a.push({ Asm::str("n"), Asm::num(0) }).op(op::SetVariable);
	a.push({ Asm::str("a"), Asm::num(0) }).op(op::InitArray).op(op::SetVariable);
	var(a, "this").push({ Asm::str("onEnterFrame") }).defineFunction("", {});
	a.label("loop");
	keep(a);
	var(a.push({ Asm::str("n") }), "n").op(op::Increment).op(op::SetVariable);
	a.jump("loop");
	a.endFunction().op(op::SetMember);
	return doActions(a);
}

}

/* A movie that kept a new text of 512 K characters every action grew without a line, 30 MB a frame,
 * until allocations failed and its texts came out empty. Text its scripts made counts against its
 * bound wherever it is kept: the script is stopped with one line, and what it holds stays within the
 * bound over the frames that follow.
 */
TEST_P(TextBoundTest, AMovieKeepingTextIsStoppedAtItsBound)
{
	const TextCase& c = GetParam();
	PlayedMovie played(movieOfFrames({ textKeepingMovie(c.keep), showFrame() }, 1));
	ActionContext* context = played.player->getContext();
	Lines lines;
	auto stopped = [&] { return std::count(lines.begin(), lines.end(), c_textStop) > 0; };
	for (int32_t i = 0; i < c_textFrames && !stopped(); ++i)
	{
		played.step();
		lines.insert(lines.end(), played.warnings.begin(), played.warnings.end());
	}
	ASSERT_TRUE(stopped());
	const uint64_t held = context->getTextCount();
	EXPECT_LE(held, ActionContext::c_maxText);
	for (int32_t i = 0; i < 10; ++i)
	{
		played.step();
		lines.insert(lines.end(), played.warnings.begin(), played.warnings.end());
		EXPECT_LE(context->getTextCount(), held);
	}
	lines.erase(std::remove_if(lines.begin(), lines.end(), isBudgetLine), lines.end());
	EXPECT_EQ(lines, Lines{ c_textStop });

	// What was kept on the shared prototype goes with it.
	ActionValue prototype;
	ASSERT_TRUE(AsObject::getInstance()->getLocalMember(L"prototype", prototype));
	ActionValue n;
	ASSERT_TRUE(played.root()->getMember(L"n", n));
	for (int32_t i = 0; i <= int32_t(n.asNumber()); ++i)
		prototype.getObject()->deleteMember(L"t" + std::to_wstring(i));
}

INSTANTIATE_TEST_SUITE_P(Holders, TextBoundTest, testing::ValuesIn(c_textCases), caseName<TextCase>);

/* Text is counted while it is held and given back when it goes: shared texts, names, boxed strings.
 * A text the movie made outlives its context when something else keeps it, and is given back to an
 * account that outlives the context as long.
 */
TEST(MovieMemoryTest, TextIsCountedWhileItIsHeld)
{
	AsObject::getInstance();
	Ref<ActionContext> context = new ActionContext(nullptr, nullptr, nullptr);
	ActionValue kept;
	{
		ActionContext::ObjectScope scope(context);
		ActionValue text(L"abcd");
		ActionValue copy = text;
		EXPECT_EQ(context->getTextCount(), 4u);
		Ref<ActionObject> o = new ActionObject();
		o->setMember(L"name", copy);
		o->setMember(L"name", ActionValue(1.0f));
		o->addProperty(L"pq", nullptr, nullptr);
		EXPECT_EQ(context->getTextCount(), 4u + 4u + 2u);
		// A boxed string's text, and the name of its "__proto__".
		Ref<String> boxed = new String(std::wstring(L"xyz"));
		EXPECT_EQ(context->getTextCount(), 4u + 4u + 2u + 3u + 9u);
		o->deleteMember(L"name");
		EXPECT_EQ(context->getTextCount(), 4u + 2u + 3u + 9u);
		o = nullptr;
		boxed = nullptr;
		kept = text;
	}
	EXPECT_EQ(context->getTextCount(), 4u);
	context = nullptr;
	EXPECT_EQ(kept.getWideString(), L"abcd");
	kept = ActionValue();
}

namespace
{

struct QueueCase
{
	const char* name;
	//! Whether the movie closes its chain into a cycle.
	bool cycle;
	/*! Lets go of the structure while the thread has no time to destroy it: the chain's first link
	 * goes and leaves the next waiting; the cycle waits whole among the leftovers of the movie, whose
	 * context its teardown ended.
	 */
	std::function<void(ActionContext* context, Ref<ActionObject>& head)> drop;
};

const QueueCase c_queueCases[] = {
	{ "chain", false, [](ActionContext*, Ref<ActionObject>& head) { head = nullptr; } },
	{ "cycle", true, [](ActionContext* context, Ref<ActionObject>& head) {
		head = nullptr;
		EXPECT_TRUE(context->hasEnded());
		EXPECT_GE(ActionContext::getLeftObjectCount(), c_cycleLength + 1);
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
