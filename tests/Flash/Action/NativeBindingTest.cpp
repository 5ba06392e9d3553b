/*
 * Checks how C++ methods become script functions and how a call reaches them and comes back. The
 * tests wrap a method with createNativeMethod, or take a class function such as AsArray, and call
 * it in one of two ways: through an ActionFrame's stack, where the argument count is pushed last,
 * or through callFunction with a ready argument list. Probe records what arrived, so the tests
 * compare its fields as well as the returned value. The last test drains the context's value pool
 * to see how calls and frames behave without room.
 */
#include <gtest/gtest.h>
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsArray.h"
#include "Flash/Action/Classes/AsFunction.h"
#include "Flash/Action/Classes/Number.h"
#include "Common/LogCapture.h"
#include "ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

//! A game-style class exposing each binder kind over a Number-like instance class.
class Probe : public ActionObject
{
public:
	std::wstring text;
	float number = 0.0f;
	Ref<ActionObject> object;
	std::vector<std::wstring> seenArgs;
	uint32_t seenCount = 0;
	// Kept as a bare pointer for comparison only; it holds no reference to the object.
	ActionObject* seenSelf = nullptr;
	// Raised by each method of Probe, which lets a test tell a call that was refused from one that
	// merely returned undefined.
	int32_t calls = 0;

	void method(CallArgs& ca)
	{
		++calls;
		seenSelf = ca.self;
		seenCount = ca.args.size();
		// Cleared first, so that seenArgs describes the latest call alone when a function is
		// called repeatedly.
		seenArgs.clear();
		for (uint32_t i = 0; i < ca.args.size(); ++i)
			seenArgs.push_back(ca.args[i].asString());
		ca.ret = ActionValue(L"done");
	}

	// The bound object is the probe, while self is the script's own object, already converted to
	// Number by the binder. The getters and setters below dereference it without a check, so they
	// rely on the binder to refuse anything else.
	std::wstring getText(Number* self) { ++calls; return text; }
	bool getPositive(Number* self) { ++calls; return self->get() > 0.0f; }
	float getDouble(Number* self) { ++calls; return self->get() * 2.0f; }
	Ref<Array> getArray(Number* self) { ++calls; return Ref<Array>(new Array()); }
	void setText(Number* self, const std::wstring& value) { ++calls; text = value; }
	void setNumber(Number* self, float value) { ++calls; number = value; }
	void setArray(Number* self, Array* value) { ++calls; object = value; }
};

class NativeBindingTest : public ::testing::Test
{
protected:
	Ref<ActionContext> context = makeContext();
	// gtest makes a new fixture for every test, so calls starts at 0 and no recorded argument
	// carries over.
	Probe probe;
	Ref<Number> boxed{ new Number(3.0f) };
	// Neither a Number nor an Array: it stands for the wrong type both as self and as an argument.
	Ref<ActionObject> plain{ new ActionObject() };
};

TEST_F(NativeBindingTest, ScriptCallPassesArgumentsInScriptOrder)
{
	Ref<ActionFunction> function = createNativeMethod(&probe, &Probe::method);
	ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
	// The interpreter pushes f(a, b, c) as c, b, a, 3.
	frame.getStack().push(text(L"c"));
	frame.getStack().push(text(L"b"));
	frame.getStack().push(text(L"a"));
	// The count goes on last and so comes off first; the values then come off as a, b, c.
	frame.getStack().push(number(3.0f));
	const ActionValue result = function->call(&frame, plain);

	EXPECT_EQ(result.asString(), L"done");
	EXPECT_EQ(probe.seenCount, 3u);
	EXPECT_EQ(probe.seenArgs, (std::vector<std::wstring>{ L"a", L"b", L"c" }));
	EXPECT_EQ(probe.seenSelf, plain.ptr());
	// All four pushed values are gone, the count included.
	EXPECT_TRUE(frame.getStack().empty());
}

TEST_F(NativeBindingTest, ArgumentCountIsClampedToTheStack)
{
	Ref<ActionFunction> function = createNativeMethod(&probe, &Probe::method);
	ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
	frame.getStack().push(text(L"only"));
	// Asks for 1000 arguments with one value left on the stack: the count becomes 1.
	frame.getStack().push(number(1000.0f));
	function->call(&frame, nullptr);
	EXPECT_EQ(probe.seenCount, 1u);

	// A negative count becomes 0 rather than wrapping to a huge unsigned number.
	frame.getStack().push(number(-4.0f));
	function->call(&frame, nullptr);
	EXPECT_EQ(probe.seenCount, 0u);

	// An empty stack is a call without arguments.
	function->call(&frame, nullptr);
	EXPECT_EQ(probe.seenCount, 0u);
	EXPECT_EQ(probe.calls, 3);
}

TEST_F(NativeBindingTest, MissingArgumentsReadAsUndefined)
{
	CallArgs ca;
	std::vector<ActionValue> values{ number(1.0f) };
	ca.args = ActionValueArray(values.data(), 1);
	EXPECT_EQ(ca.args[0].asNumber(), 1.0f);
	EXPECT_TRUE(ca.args[1].isUndefined());
	// The largest index: a bounds check that adds one to it would wrap to 0 and let it through.
	EXPECT_TRUE(ca.args[0xffffffffu].isUndefined());
	EXPECT_TRUE(ActionValueArray()[0].isUndefined());
}

TEST_F(NativeBindingTest, TypedGettersConvertTheResult)
{
	probe.text = L"";
	const ActionValue empty = callFunction(context, createNativeMethod(&probe, &Probe::getText), boxed);
	// An empty text has to stay a string and not turn into undefined.
	ASSERT_TRUE(empty.isString());
	EXPECT_EQ(empty.getWideString(), L"");

	const ActionValue positive = callFunction(context, createNativeMethod(&probe, &Probe::getPositive), boxed);
	ASSERT_TRUE(positive.isBoolean());
	EXPECT_TRUE(positive.getBoolean());

	const ActionValue twice = callFunction(context, createNativeMethod(&probe, &Probe::getDouble), boxed);
	ASSERT_TRUE(twice.isNumber());
	// The boxed 3 doubled.
	EXPECT_EQ(twice.getNumber(), 6.0f);

	const ActionValue array = callFunction(context, createNativeMethod(&probe, &Probe::getArray), boxed);
	ASSERT_TRUE(array.isObject());
	EXPECT_TRUE(checkedCast<Array>(array.getObject()));
}

TEST_F(NativeBindingTest, TypedSettersConvertTheFirstArgument)
{
	EXPECT_TRUE(callFunction(context, createNativeMethod(&probe, &Probe::setText), boxed, { number(2.5f) }).isUndefined());
	EXPECT_EQ(probe.text, L"2.5");
	callFunction(context, createNativeMethod(&probe, &Probe::setNumber), boxed, { ActionValue(L"7") });
	EXPECT_EQ(probe.number, 0.0f);
	callFunction(context, createNativeMethod(&probe, &Probe::setNumber), boxed, { ActionValue(true) });
	EXPECT_EQ(probe.number, 1.0f);

	Ref<Array> array(new Array());
	callFunction(context, createNativeMethod(&probe, &Probe::setArray), boxed, { ActionValue(array) });
	EXPECT_EQ(probe.object.ptr(), array.ptr());
	// Not an Array: the method gets null.
	callFunction(context, createNativeMethod(&probe, &Probe::setArray), boxed, { ActionValue(plain) });
	// The step before left an array here, so an empty reference shows that setArray did run, with
	// null.
	EXPECT_FALSE(probe.object);
	// No argument at all reads as undefined.
	probe.number = 5.0f;
	// The number was set to 5 just before, so reading 0 proves that the setter was called and not
	// skipped.
	callFunction(context, createNativeMethod(&probe, &Probe::setNumber), boxed);
	EXPECT_EQ(probe.number, 0.0f);
}

TEST_F(NativeBindingTest, TypedBindersRefuseAForeignSelf)
{
	// A setter's result is undefined even when it works, so only an unchanged call count shows
	// that the binder refused before reaching the method.
	const int32_t before = probe.calls;
	EXPECT_TRUE(callFunction(context, createNativeMethod(&probe, &Probe::getText), plain).isUndefined());
	EXPECT_TRUE(callFunction(context, createNativeMethod(&probe, &Probe::getDouble), nullptr).isUndefined());
	EXPECT_TRUE(callFunction(context, createNativeMethod(&probe, &Probe::setNumber), plain, { number(1.0f) }).isUndefined());
	EXPECT_EQ(probe.calls, before);
}

TEST_F(NativeBindingTest, PlainFunctionBinder)
{
	// Static because the lambda below may not capture: only a lambda without captures converts to
	// a plain function pointer, which the unary plus asks for.
	static int32_t s_calls;
	s_calls = 0;
	Ref<ActionFunction> function = createNativeMethod(+[](CallArgs& ca) { ++s_calls; ca.ret = ActionValue(float(ca.args.size())); });
	EXPECT_EQ(callFunction(context, function, nullptr, { number(1.0f), number(2.0f) }).asNumber(), 2.0f);
	EXPECT_EQ(s_calls, 1);
}

TEST_F(NativeBindingTest, EmptyBinderDoesNothing)
{
	Ref<ActionFunctionNative> function(new ActionFunctionNative(nullptr));
	EXPECT_TRUE(callFunction(context, function, plain, { number(1.0f) }).isUndefined());
	ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
	frame.getStack().push(number(1.0f));
	frame.getStack().push(number(1.0f));
	EXPECT_TRUE(function->call(&frame, nullptr).isUndefined());
	// Without a binder the call still takes the count and the argument off, or they would be left
	// for the caller's next action.
	EXPECT_TRUE(frame.getStack().empty());
}

TEST_F(NativeBindingTest, FunctionTexts)
{
	EXPECT_EQ(createNativeMethod(&probe, &Probe::method)->toString(), L"function (<native>)");
	EXPECT_EQ(AsArray::getInstance()->toString(), L"function (Array)");
	EXPECT_EQ(ActionValue(AsArray::getInstance()).asString(), L"function (Array)");
}

TEST_F(NativeBindingTest, NativeFunctionsInheritTheFunctionPrototypeExceptItsOwnCall)
{
	ActionValue functionPrototype;
	ASSERT_TRUE(AsFunction::getInstance()->getLocalMember(L"prototype", functionPrototype));

	Ref<ActionFunction> function = createNativeMethod(&probe, &Probe::method);
	ActionValue proto;
	ASSERT_TRUE(function->getLocalMember(L"__proto__", proto));
	EXPECT_EQ(proto.getObject(), functionPrototype.getObject());
	EXPECT_TRUE(memberFunction(function, L"call"));

	Ref<ActionFunction> call = memberFunction(functionPrototype.getObject(), L"call");
	ASSERT_TRUE(call);
	// Only the object's own members are looked at. The prototype already names this function, so a
	// link back to the prototype would close a ring between the two.
	EXPECT_FALSE(call->getLocalMember(L"__proto__", proto));
}

TEST_F(NativeBindingTest, ClassCalledAsAFunctionConstructs)
{
	ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
	frame.getStack().push(number(5.0f));
	frame.getStack().push(number(1.0f));
	// The self passed in is not what comes back: the result is a new Array. Its single number
	// becomes an element, giving [5] and not five empty places.
	const ActionValue result = AsArray::getInstance()->call(&frame, plain);
	Array* array = checkedCast<Array>(result.getObject());
	ASSERT_TRUE(array);
	ASSERT_EQ(array->size(), 1u);
	EXPECT_EQ((*array)[0].asNumber(), 5.0f);

	const ActionValue direct = callFunction(context, AsArray::getInstance(), nullptr, { number(1.0f), number(2.0f) });
	ASSERT_TRUE(checkedCast<Array>(direct.getObject()));
	EXPECT_EQ(checkedCast<Array>(direct.getObject())->size(), 2u);
}

TEST_F(NativeBindingTest, ExhaustedPoolEndsTheCallCleanly)
{
	test::LogCapture warnings(log::warning);
	Ref<ActionFunction> function = createNativeMethod(&probe, &Probe::method);
	ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
	ASSERT_TRUE(frame.isValid());
	// Moves the offset to one short of the pool's end. With 10 values and an offset of 4 it would
	// take 10 - 1 - 4 = 5 and leave one, too little for the call below.
	ASSERT_TRUE(context->getPool().alloc(ActionValuePool::c_poolValueCount - 1 - context->getPool().getOffset()));

	frame.getStack().push(number(1.0f));
	frame.getStack().push(number(1.0f));
	EXPECT_TRUE(function->call(&frame, nullptr).isUndefined());
	EXPECT_EQ(probe.calls, 0);
	EXPECT_TRUE(frame.getStack().empty());

	// A frame made without room is not valid but can still be used: a push is dropped and a
	// register reads as undefined.
	ActionFrame starved(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
	EXPECT_FALSE(starved.isValid());
	starved.getStack().push(number(1.0f));
	EXPECT_TRUE(starved.getStack().empty());
	EXPECT_TRUE(starved.getRegister(0).isUndefined());
	// The failed call and the starved frame together write a single warning.
	EXPECT_EQ(warnings.lines().size(), 1u);
}

}
