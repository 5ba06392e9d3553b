/*
 * Exercises what a running script stands on: the frame with its variables, registers and value
 * stack, the context's frame listeners, the constant pool and the bytes of a script. A frame takes
 * its registers and its stack from the pool of the context, which is why the pool offset is
 * compared around its construction. Reads out of range are expected to give undefined or null, and
 * writes out of range to have no effect.
 */
#include <gtest/gtest.h>
#include "Flash/Action/ActionDictionary.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionScript.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

TEST(ActionFrameTest, NewFrameHasThisAndItsSlices)
{
	Ref<ActionContext> context = makeContext();
	Ref<ActionObject> self(new ActionObject());
	const int32_t before = context->getPool().getOffset();
	ActionFrame frame(context, self, nullptr, 0, 4, nullptr, nullptr);
	EXPECT_TRUE(frame.isValid());
	// The frame's slice is its 4 registers followed by the full stack capacity, reserved at once
	// whether or not it gets used.
	EXPECT_EQ(context->getPool().getOffset(), before + 4 + ActionValueStack::c_capacity);

	ActionValue value;
	ASSERT_TRUE(frame.getVariable(L"this", value));
	EXPECT_EQ(value.getObject(), self.ptr());
	// A value that is not undefined beforehand shows that a failed lookup leaves the caller's
	// variable as it was.
	ActionValue untouched(2.0f);
	EXPECT_FALSE(frame.getVariable(L"other", untouched));
	EXPECT_EQ(untouched.asNumber(), 2.0f);
	EXPECT_FALSE(frame.hasVariable(L"other"));
	frame.setVariable(L"other", number(1.0f));
	EXPECT_TRUE(frame.hasVariable(L"other"));

	frame.setRegister(3, number(5.0f));
	EXPECT_EQ(frame.getRegister(3).asNumber(), 5.0f);
	// Beyond the register count: ignored and undefined.
	frame.setRegister(4, number(6.0f));
	EXPECT_TRUE(frame.getRegister(4).isUndefined());

	ActionFrame nullSelf(context, nullptr, nullptr, 0, 0, nullptr, nullptr);
	ASSERT_TRUE(nullSelf.getVariable(L"this", value));
	// A null self still gives "this" the type of an object, with a null pointer inside, so it can
	// be told from undefined.
	EXPECT_TRUE(value.isObject());
	EXPECT_EQ(value.getObject(), nullptr);
}

TEST(ActionFrameTest, StackEdges)
{
	Ref<ActionContext> context = makeContext();
	ActionFrame frame(context, nullptr, nullptr, 0, 0, nullptr, nullptr);
	ActionValueStack& stack = frame.getStack();
	EXPECT_TRUE(stack.pop().isUndefined());
	EXPECT_EQ(stack.getCount(), 0);
	EXPECT_TRUE(stack.top(0).isUndefined());

	// Overwriting outside the stack leaves nothing behind for the next reader.
	stack.top(0) = number(9.0f);
	EXPECT_TRUE(stack.top(0).isUndefined());

	stack.push(number(1.0f));
	// Offsets count down from the top at 0, so with one value on the stack -1 is already below the
	// bottom.
	EXPECT_TRUE(stack.top(-1).isUndefined());
	stack.top(0) = number(2.0f);
	EXPECT_EQ(stack.pop().asNumber(), 2.0f);

	// Past its 32 pool values the stack moves to storage of its own and keeps every value.
	for (int32_t i = 0; i < 40; ++i)
		stack.push(number(float(i)));
	EXPECT_EQ(stack.getCount(), 40);
	EXPECT_EQ(stack.top(0).asNumber(), 39.0f);
	// The 40 values are 0 to 39 from bottom to top, so -39 reaches the first one pushed.
	EXPECT_EQ(stack.top(-39).asNumber(), 0.0f);
	// Dropping more than the stack holds empties it and goes no further.
	stack.drop(100);
	EXPECT_TRUE(stack.empty());
}

struct Counter
{
	int32_t calls = 0;
	float lastTime = 0.0f;
	ActionContext* context = nullptr;
	ActionObject* removeOnCall = nullptr;

	void onFrame(CallArgs& ca)
	{
		++calls;
		lastTime = ca.args[0].asNumber();
		// Changes the listener list while the context is still walking it, the case the last part
		// of the test is after.
		if (removeOnCall)
			context->removeFrameListener(removeOnCall);
	}
};

TEST(ActionFrameTest, FrameListeners)
{
	Ref<ActionContext> context = makeContext();
	Counter counter;
	counter.context = context;
	Ref<ActionFunction> onFrame = createNativeMethod(&counter, &Counter::onFrame);

	Ref<ActionObject> inherits(new ActionObject());
	Ref<ActionObject> base(new ActionObject());
	base->setMember(L"onFrame", ActionValue(onFrame));
	inherits->setMember(L"__proto__", ActionValue(base));
	context->addFrameListener(inherits);
	// Only a member of the object itself counts: onFrame found through __proto__ does not make it
	// a listener.
	EXPECT_TRUE(context->getFrameListeners().empty());

	Ref<ActionObject> listener(new ActionObject());
	listener->setMember(L"onFrame", ActionValue(onFrame));
	context->addFrameListener(listener);
	context->addFrameListener(listener);
	// The same object is listed twice when added twice, and one removal takes out one entry.
	EXPECT_EQ(context->getFrameListeners().size(), 2u);
	context->removeFrameListener(listener);
	EXPECT_EQ(context->getFrameListeners().size(), 1u);

	// Removing itself during the call: called this time, not the next.
	counter.removeOnCall = listener;
	context->notifyFrameListeners(1.5f);
	EXPECT_EQ(counter.calls, 1);
	EXPECT_EQ(counter.lastTime, 1.5f);
	context->notifyFrameListeners(2.0f);
	EXPECT_EQ(counter.calls, 1);
}

TEST(ActionFrameTest, DictionaryReadsTheConstantPool)
{
	// The first two bytes are the count, low byte first: 3, 0 is 3. The strings follow, each ended
	// by a zero byte: "a", "bc", and a "d" that the data cuts off.
	const uint8_t data[] = { 3, 0, 'a', 0, 'b', 'c', 0, 'd' };
	Ref<ActionDictionary> dictionary(new ActionDictionary(data, sizeof(data)));
	// The third string has no end inside the data.
	ASSERT_EQ(dictionary->size(), 2u);
	EXPECT_STREQ(dictionary->get(0), "a");
	EXPECT_STREQ(dictionary->get(1), "bc");
	EXPECT_EQ(dictionary->get(2), nullptr);
	// One byte is too short for the count, so the dictionary is empty.
	EXPECT_EQ(Ref<ActionDictionary>(new ActionDictionary(data, 1))->size(), 0u);
}

TEST(ActionFrameTest, ScriptHoldsItsBytes)
{
	Ref<ActionScript> script(new ActionScript(3));
	ASSERT_NE(script->getCode(), nullptr);
	EXPECT_EQ(script->getSize(), 3u);
	// Nothing has been written yet, so the buffer must start out zeroed.
	EXPECT_EQ(script->getCode()[2], 0);
	script->getCode()[0] = 0x07;
	EXPECT_EQ(script->getCode()[0], 0x07);
}

}
