/*
 * Runs tweens against a clock that the tests set by hand. The target's property has a native
 * setter that records each written value, and a native finish handler counts completed motions, so
 * a test reads off the exact sequence of values and ends. A tween writes its first value while it
 * is being constructed and then registers as a frame listener of the context; each frame call
 * passes it a time, until it finishes or is stopped. The records are globals and are cleared
 * before each test.
 */
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/As_mx_transitions_Tween.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_None.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Regular.h"
#include "Flash/Action/Classes/Tween.h"
#include "ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

const float c_nan = std::numeric_limits<float>::quiet_NaN();

// Global because the recording functions are plain functions without an object to write to. They
// outlive the fixture, so SetUp has to empty them.
std::vector<float> g_written;
int32_t g_finished = 0;

void recordX(CallArgs& ca)
{
	g_written.push_back(ca.args[0].asNumber());
}

void countFinish(CallArgs& /*ca*/)
{
	++g_finished;
}

/*! A target whose property "x" records every value written to it, and tweens of it driven by
 * calling the context's frame listeners with a clock.
 */
class TweenTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		g_written.clear();
		g_finished = 0;
		// No getter, only a setter: the tween's writes arrive in recordX.
		target->addProperty(L"x", nullptr, createNativeMethod(&recordX));
		// An ordinary member without a setter, for the test in which a tween cannot write.
		target->setMember(L"plain", number(7.0f));
	}

	void TearDown() override
	{
		// Playing tweens and the context hold each other.
		context->clearFrameListeners();
	}

	Ref<ActionFunction> easing(ActionObject* classObject, const wchar_t* name)
	{
		return memberFunction(classObject, name);
	}

	// Makes a playing tween, linear unless another easing is given. The finish handler is attached
	// after construction, so the first write has already happened by then. Gives null, with a
	// failure recorded, if no tween was made.
	Ref<Tween> tween(float begin, float finish, float duration, const wchar_t* property = L"x", ActionFunction* easingFunction = nullptr)
	{
		const Ref<ActionFunction> linear = easing(As_mx_transitions_easing_None::getInstance(), L"easeNone");
		std::vector<ActionValue> args = { ActionValue(target), text(property), ActionValue(easingFunction ? easingFunction : linear.ptr()),
			number(begin), number(finish), number(duration), ActionValue(true) };
		const ActionValue made = As_mx_transitions_Tween::getInstance()->construct(context, ActionValueArray(args.data(), 7));
		Ref<Tween> result = checkedCast<Tween>(static_cast<Object*>(made.getObject()));
		// An EXPECT, because ASSERT returns without a value and cannot be used in a function that
		// returns one; hence the test for null that follows.
		EXPECT_TRUE(result);
		if (result)
			result->setMember(L"onMotionFinished", ActionValue(createNativeMethod(&countFinish)));
		return result;
	}

	// The time is a reading of the clock, not the time passed since the last frame.
	void frame(float time)
	{
		context->notifyFrameListeners(time);
	}

	ActionValue call(Tween* t, const wchar_t* name, std::vector<ActionValue> args = {})
	{
		return callMethod(context, t, name, std::move(args));
	}

	Ref<ActionContext> context = makeContext();
	Ref<ActionObject> target = new ActionObject();
};

}

// The motion is measured from the first frame, not from construction: with frames at 10, 11 and 12
// a motion of 2 s stands at 0, 50 and 100.
TEST_F(TweenTest, MotionOverTheClock)
{
	Ref<Tween> t = tween(0.0f, 100.0f, 2.0f);
	EXPECT_EQ(g_written, (std::vector<float>{ 0.0f }));
	EXPECT_TRUE(t->isPlaying());
	EXPECT_EQ(context->getFrameListeners().size(), 1u);
	frame(10.0f);
	frame(11.0f);
	EXPECT_EQ(g_finished, 0);
	frame(12.0f);
	// The first 0 comes from construction and the second from the frame at 10.
	EXPECT_EQ(g_written, (std::vector<float>{ 0.0f, 0.0f, 50.0f, 100.0f }));
	EXPECT_EQ(g_finished, 1);
	EXPECT_FALSE(t->isPlaying());
	EXPECT_TRUE(context->getFrameListeners().empty());
	// The finished tween has left the listeners, so a further frame neither writes nor counts a
	// second end.
	frame(13.0f);
	EXPECT_EQ(g_written.size(), 4u);
	EXPECT_EQ(g_finished, 1);
	EXPECT_EQ(t->toString(), L"object (korvane.flash.Tween)");
}

TEST_F(TweenTest, FewerThanSevenArgumentsMakeNoTween)
{
	std::vector<ActionValue> args = { ActionValue(target), text(L"x"), ActionValue(), number(0.0f), number(1.0f), number(1.0f) };
	// With six of the seven arguments nothing is made, written or registered.
	EXPECT_TRUE(As_mx_transitions_Tween::getInstance()->construct(context, ActionValueArray(args.data(), 6)).isUndefined());
	EXPECT_TRUE(context->getFrameListeners().empty());
	EXPECT_TRUE(g_written.empty());
}

TEST_F(TweenTest, RewindStopResumeContinueAndYoyo)
{
	Ref<Tween> t = tween(0.0f, 100.0f, 2.0f);
	frame(0.0f);
	frame(1.0f);
	// rewind writes nothing itself. The next frame, at 5, becomes the new start and writes 0, and
	// the one at 6 is halfway at 50.
	call(t, L"rewind");
	frame(5.0f);
	frame(6.0f);
	EXPECT_EQ(g_written, (std::vector<float>{ 0.0f, 0.0f, 50.0f, 0.0f, 50.0f }));

	// Stopped for 3 s after 1 s of a 2 s motion: the stopped time counts, so it ends at once.
	call(t, L"stop");
	EXPECT_TRUE(context->getFrameListeners().empty());
	// Reaches no tween, since stop took it out of the listeners.
	frame(7.0f);
	call(t, L"resume");
	// 9 - 5 is 4 s, past the length of 2 s, so the end value is written and the finish counted.
	frame(9.0f);
	EXPECT_EQ(g_written.back(), 100.0f);
	EXPECT_EQ(g_finished, 1);

	// From 100 to 50 over 1 s, from the next frame, without a jump.
	g_written.clear();
	// Works on a motion that has already ended and puts it back among the listeners. The old end
	// value, 100, becomes the new beginning.
	call(t, L"continueTo", { number(50.0f), number(1.0f) });
	EXPECT_TRUE(g_written.empty());
	frame(20.0f);
	frame(20.5f);
	frame(21.0f);
	EXPECT_EQ(g_written, (std::vector<float>{ 100.0f, 75.0f, 50.0f }));
	EXPECT_EQ(g_finished, 2);

	// Reversed at the end: 50 again at once, then back to 100.
	g_written.clear();
	// Swaps beginning and end and keeps the length of 1 s. Unlike continueTo it writes at once,
	// before a frame arrives.
	call(t, L"yoyo");
	EXPECT_EQ(g_written, (std::vector<float>{ 50.0f }));
	frame(30.0f);
	frame(31.0f);
	EXPECT_EQ(g_written, (std::vector<float>{ 50.0f, 50.0f, 100.0f }));
	EXPECT_EQ(g_finished, 3);

	// These three give undefined and move nothing: the number of writes stays at 3.
	for (const wchar_t* name : { L"fforward", L"nextFrame", L"prevFrame" })
		EXPECT_TRUE(call(t, name).isUndefined());
	EXPECT_EQ(g_written.size(), 3u);
}

TEST_F(TweenTest, OnlyItsOwnFinishHandlerIsCalled)
{
	Ref<Tween> t = tween(0.0f, 1.0f, 1.0f);
	// Removes the tween's own handler, so that the one on base can be found through the prototype
	// chain alone.
	t->deleteMember(L"onMotionFinished");
	Ref<ActionObject> base = new ActionObject();
	base->setMember(L"onMotionFinished", ActionValue(createNativeMethod(&countFinish)));
	ActionValue prototype;
	t->getLocalMember(L"__proto__", prototype);
	// Puts base between the tween and its former prototype, so the class's methods stay within
	// reach.
	base->setMember(L"__proto__", prototype);
	t->setMember(L"__proto__", ActionValue(base));
	frame(0.0f);
	frame(1.0f);
	// The motion did end, so the count of 0 below means that the inherited handler was passed
	// over.
	EXPECT_FALSE(t->isPlaying());
	EXPECT_EQ(g_finished, 0);
}

TEST_F(TweenTest, WithoutSetterOrEasingNothingChangesAndNothingEnds)
{
	// Two tweens, each lacking one thing: this one has an easing but a property without a setter,
	// the other a property with a setter but an object that is no function as its easing.
	Ref<Tween> plain = tween(0.0f, 100.0f, 1.0f, L"plain");
	Ref<ActionObject> notAFunction = new ActionObject();
	std::vector<ActionValue> args = { ActionValue(target), text(L"x"), ActionValue(notAFunction), number(0.0f), number(1.0f), number(1.0f), ActionValue() };
	const ActionValue noEasing = As_mx_transitions_Tween::getInstance()->construct(context, ActionValueArray(args.data(), 7));
	Ref<Tween> unEased = checkedCast<Tween>(static_cast<Object*>(noEasing.getObject()));
	ASSERT_TRUE(unEased);
	// Runs far past the length of 1 s. Neither tween ends by itself, so both have to be stopped
	// below.
	for (float time : { 0.0f, 1.0f, 2.0f, 50.0f })
		frame(time);
	ActionValue value;
	ASSERT_TRUE(target->getLocalMember(L"plain", value));
	EXPECT_EQ(value.getNumber(), 7.0f);
	EXPECT_TRUE(g_written.empty());
	EXPECT_TRUE(plain->isPlaying() && unEased->isPlaying());
	EXPECT_EQ(g_finished, 0);
	call(plain, L"stop");
	call(unEased, L"stop");
	EXPECT_TRUE(context->getFrameListeners().empty());
}

// A motion of no length, or one whose length is no number, is at its end at once and finishes at
// the first frame.
TEST_F(TweenTest, DurationsWithoutLengthFinishAtOnce)
{
	// NaN fails every ordering comparison, so a test for a length of zero or less would not catch
	// it; it needs its own row.
	for (float duration : { 0.0f, -0.0f, -3.0f, c_nan })
	{
		// SetUp runs once per test and not per duration, so the records are cleared here as well.
		g_written.clear();
		g_finished = 0;
		const Ref<ActionFunction> regular = easing(As_mx_transitions_easing_Regular::getInstance(), L"easeInOut");
		Ref<Tween> t = tween(10.0f, 40.0f, duration, L"x", regular);
		// The first value written is the end, 40, and not the beginning, 10. The finish is not
		// counted until the frame that follows.
		EXPECT_EQ(g_written, (std::vector<float>{ 40.0f })) << duration;
		frame(3.0f);
		EXPECT_EQ(g_written, (std::vector<float>{ 40.0f, 40.0f })) << duration;
		EXPECT_EQ(g_finished, 1) << duration;
		EXPECT_FALSE(t->isPlaying());
		frame(4.0f);
		EXPECT_EQ(g_written.size(), 2u);
		EXPECT_EQ(t->getPosition(), 40.0f);
	}
}

// The frame handler is the tween's own "onFrame"; a script that keeps it after the tween is gone
// reaches nothing, and the members do nothing to anything but a tween.
TEST_F(TweenTest, HandlerAndMembersOutsideTheirTween)
{
	ActionValue onFrame;
	{
		Ref<Tween> t = tween(0.0f, 100.0f, 2.0f);
		ASSERT_TRUE(t->getLocalMember(L"onFrame", onFrame));
		ASSERT_TRUE(onFrame.getFunction());
		// Calls the handler by hand with the tween as "this", which has the same effect as two
		// frames: the first sets the start and the second is halfway.
		callFunction(context, onFrame.getFunction(), t, { number(0.0f) });
		callFunction(context, onFrame.getFunction(), t, { number(1.0f) });
		EXPECT_EQ(g_written, (std::vector<float>{ 0.0f, 0.0f, 50.0f }));
		// A playing tween and the context hold each other, so it has to be stopped for the end of
		// this block to release it.
		call(t, L"stop");
	}
	// The kept function is called without a "this" and must write nothing.
	callFunction(context, onFrame.getFunction(), nullptr, { number(2.0f) });
	EXPECT_EQ(g_written.size(), 3u);

	ActionValue prototype;
	ASSERT_TRUE(As_mx_transitions_Tween::getInstance()->getLocalMember(L"prototype", prototype));
	Ref<ActionObject> other = new ActionObject();
	for (const wchar_t* name : { L"continueTo", L"resume", L"rewind", L"start", L"stop", L"yoyo" })
	{
		Ref<ActionFunction> method = memberFunction(prototype.getObject(), name);
		ASSERT_TRUE(method) << name;
		EXPECT_TRUE(callFunction(context, method, other, { number(1.0f), number(1.0f) }).isUndefined()) << name;
	}
	// None of the calls, start and resume included, may have registered the plain object as a
	// listener.
	EXPECT_TRUE(context->getFrameListeners().empty());
}
