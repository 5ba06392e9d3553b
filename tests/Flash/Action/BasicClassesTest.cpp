/*
 * Checks the script classes Object, Function, Boolean and Number from C++, calling their class
 * objects, instances and prototypes directly. The fixture's construct() makes an instance,
 * callMethod() then looks a method up by name on an object, and callFunction() applies a function
 * already in hand to a "this" the test picks, even a null or foreign one. The class objects come
 * from getInstance(), while names given to registerClass land in the global object of the test's
 * own context. Most checks pin down results that differ from what a reader of standard ECMAScript
 * would expect.
 */
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsBoolean.h"
#include "Flash/Action/Classes/AsFunction.h"
#include "Flash/Action/Classes/AsNumber.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Boolean.h"
#include "Flash/Action/Classes/Number.h"
#include "ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

class BasicClassesTest : public ::testing::Test
{
protected:
	// Uses EXPECT, since gtest's ASSERT macros return without a value and so can't stand in a
	// function that returns one. On failure the caller gets a default ActionValue.
	ActionValue prototypeOf(ActionObject* classObject)
	{
		ActionValue prototype;
		EXPECT_TRUE(classObject->getLocalMember(L"prototype", prototype));
		return prototype;
	}

	// args is taken by value, so the storage behind the pointer and count handed on lives until
	// construct returns.
	ActionValue construct(ActionClass* classObject, std::vector<ActionValue> args = {})
	{
		return classObject->construct(context, ActionValueArray(args.data(), uint32_t(args.size())));
	}

	// gtest builds a new fixture for each test, so globals registered in one test don't show up in
	// the next.
	Ref<ActionContext> context = makeContext();
};

TEST_F(BasicClassesTest, NewObjectInheritsTheObjectPrototype)
{
	// The argument 1 leaves no trace: toString below names a plain ActionObject, not a Number, and
	// valueOf answers 0 rather than 1.
	const ActionValue object = construct(AsObject::getInstance(), { number(1.0f) });
	ASSERT_TRUE(object.isObject());
	ActionValue proto;
	ASSERT_TRUE(object.getObject()->getLocalMember(L"__proto__", proto));
	EXPECT_EQ(proto.getObject(), prototypeOf(AsObject::getInstance()).getObject());
	EXPECT_EQ(callMethod(context, object.getObject(), L"toString").asString(), L"object (korvane.flash.ActionObject)");
	const ActionValue value = callMethod(context, object.getObject(), L"valueOf");
	ASSERT_TRUE(value.isNumber());
	EXPECT_EQ(value.getNumber(), 0.0f);
	// True even though no property name is passed, while isPrototypeOf is false for the object
	// itself.
	EXPECT_TRUE(callMethod(context, object.getObject(), L"isPropertyEnumerable").getBoolean());
	EXPECT_FALSE(callMethod(context, object.getObject(), L"isPrototypeOf", { object }).getBoolean());
	EXPECT_TRUE(callMethod(context, object.getObject(), L"watch", { text(L"x") }).isUndefined());
	EXPECT_TRUE(callMethod(context, object.getObject(), L"unwatch", { text(L"x") }).isUndefined());

	// The Object prototype itself has no "__proto__".
	EXPECT_FALSE(prototypeOf(AsObject::getInstance()).getObject()->getLocalMember(L"__proto__", proto));
}

TEST_F(BasicClassesTest, HasOwnPropertySeesPropertiesNotMembers)
{
	// object is a raw pointer taken out of held, so held has to stay in scope for as long as it is
	// used.
	const ActionValue held = construct(AsObject::getInstance());
	ActionObject* object = held.getObject();
	object->setMember(L"x", number(1.0f));
	EXPECT_FALSE(callMethod(context, object, L"hasOwnProperty", { text(L"x") }).getBoolean());

	// Any function would do as getter: it is only compared by address here, and valueOf is one the
	// object can already reach.
	Ref<ActionFunction> getter = memberFunction(object, L"valueOf");
	EXPECT_TRUE(callMethod(context, object, L"addProperty", { text(L"x"), ActionValue(getter), number(3.0f) }).isUndefined());
	EXPECT_TRUE(callMethod(context, object, L"hasOwnProperty", { text(L"x") }).getBoolean());
	Ref<ActionFunction> found;
	ASSERT_TRUE(object->getPropertyGetter(L"x", found));
	EXPECT_EQ(found.ptr(), getter.ptr());
	// A setter that is no function is stored empty.
	ASSERT_TRUE(object->getPropertySetter(L"x", found));
	// found still held the getter before this lookup, so its being empty shows that the lookup
	// overwrote it. The true result means "x is a property", not "x has a setter".
	EXPECT_FALSE(found);

	// The name is the argument's text: 2 looks for "2".
	callMethod(context, object, L"addProperty", { number(2.0f) });
	// The name alone was enough to add the property, with neither getter nor setter passed.
	EXPECT_TRUE(callMethod(context, object, L"hasOwnProperty", { number(2.0f) }).getBoolean());
}

// The steps build on each other: register, refuse a bad value, register null, then remove.
TEST_F(BasicClassesTest, RegisterClass)
{
	ActionObject* global = context->getGlobal();
	const ActionValue held = construct(AsObject::getInstance());
	ActionObject* object = held.getObject();
	Ref<ActionObject> classObject(new ActionObject());

	EXPECT_TRUE(callMethod(context, object, L"registerClass", { text(L"Thing"), ActionValue(classObject) }).getBoolean());
	ActionValue value;
	ASSERT_TRUE(global->getLocalMember(L"Thing", value));
	EXPECT_EQ(value.getObject(), classObject.ptr());

	// A number is refused, and the refusal leaves the earlier registration in place.
	EXPECT_FALSE(callMethod(context, object, L"registerClass", { text(L"Thing"), number(1.0f) }).getBoolean());
	ASSERT_TRUE(global->getLocalMember(L"Thing", value));
	EXPECT_EQ(value.getObject(), classObject.ptr());

	// Null is an object value too.
	EXPECT_TRUE(callMethod(context, object, L"registerClass", { text(L"Nothing"), ActionValue(nullptr) }).getBoolean());
	EXPECT_TRUE(global->getLocalMember(L"Nothing", value));

	// Leaving out the second argument removes the name. The first removal returns true, the second
	// false because nothing is left to remove.
	EXPECT_TRUE(callMethod(context, object, L"registerClass", { text(L"Thing") }).getBoolean());
	EXPECT_FALSE(global->getLocalMember(L"Thing", value));
	EXPECT_FALSE(callMethod(context, object, L"registerClass", { text(L"Thing") }).getBoolean());
}

TEST_F(BasicClassesTest, FunctionClassConstructsNothing)
{
	EXPECT_TRUE(construct(AsFunction::getInstance(), { number(1.0f) }).isUndefined());
	ActionValue proto;
	ASSERT_TRUE(prototypeOf(AsFunction::getInstance()).getObject()->getLocalMember(L"__proto__", proto));
	// The link goes to the Object class object itself, not to its prototype as it does for a
	// constructed object.
	EXPECT_EQ(proto.getObject(), AsObject::getInstance().ptr());
}

// Records the "this" and arguments it was called with.
struct Recorder
{
	// Only for comparing addresses: nothing here keeps the object alive after the call, which is
	// why its text is taken during the call.
	ActionObject* self = nullptr;
	std::wstring selfText;
	std::vector<std::wstring> args;
	int32_t calls = 0;

	// Keeps the arguments of the latest call only, as text, while calls adds up. The fixed return
	// value lets a test see that the result is passed through.
	void record(CallArgs& ca)
	{
		++calls;
		self = ca.self;
		selfText = ca.self ? ca.self->toString() : L"none";
		args.clear();
		for (uint32_t i = 0; i < ca.args.size(); ++i)
			args.push_back(ca.args[i].asString());
		ca.ret = ActionValue(L"result");
	}
};

TEST_F(BasicClassesTest, FunctionCallPassesThisAndArguments)
{
	// Declared before the function that is bound to its address, so that it is destroyed after it.
	Recorder recorder;
	Ref<ActionFunction> function = createNativeMethod(&recorder, &Recorder::record);
	Ref<ActionObject> target(new ActionObject());

	// The first argument becomes "this" and the rest move up: (target, "a", 2) arrives as "a" and
	// "2".
	EXPECT_EQ(callMethod(context, function, L"call", { ActionValue(target), text(L"a"), number(2.0f) }).asString(), L"result");
	EXPECT_EQ(recorder.self, target.ptr());
	EXPECT_EQ(recorder.args, (std::vector<std::wstring>{ L"a", L"2" }));

	// An explicit null counts as the "this" and is not passed on as an argument.
	callMethod(context, function, L"call", { ActionValue(nullptr) });
	EXPECT_EQ(recorder.self, nullptr);
	EXPECT_TRUE(recorder.args.empty());

	// A primitive "this" is boxed.
	callMethod(context, function, L"call", { number(4.0f) });
	EXPECT_EQ(recorder.selfText, L"object (korvane.flash.Number)");
	EXPECT_EQ(recorder.calls, 3);
}

TEST_F(BasicClassesTest, FunctionCallWithoutArgumentsLogsAndReturnsUndefined)
{
	Recorder recorder;
	Ref<ActionFunction> function = createNativeMethod(&recorder, &Recorder::record);
	LogCapture errors;
	EXPECT_TRUE(callMethod(context, function, L"call").isUndefined());
	EXPECT_EQ(recorder.calls, 0);
	ASSERT_EQ(errors.lines().size(), 1u);
	EXPECT_EQ(errors.lines()[0], L"Function.call, incorrect number of arguments");
}

TEST_F(BasicClassesTest, FunctionCallOnSomethingThatIsNoFunctionYieldsUndefined)
{
	// Taken from the prototype so that it can be applied to a "this" that is no function, first a
	// plain object and then null.
	Ref<ActionFunction> call = memberFunction(prototypeOf(AsFunction::getInstance()).getObject(), L"call");
	ASSERT_TRUE(call);
	Ref<ActionObject> plain(new ActionObject());
	EXPECT_TRUE(callFunction(context, call, plain, { ActionValue(plain) }).isUndefined());
	EXPECT_TRUE(callFunction(context, call, nullptr, { ActionValue(plain) }).isUndefined());
}

TEST_F(BasicClassesTest, BooleanClass)
{
	// The text "false" gives false, so what the text says counts, not merely that it isn't empty.
	struct Case { const char* name; std::vector<ActionValue> args; bool value; };
	const Case cases[] = {
		{ "number 1", { number(1.0f) }, true },
		{ "string false", { text(L"false") }, false },
		{ "string true", { text(L"true") }, true },
		{ "none", {}, false },
	};
	for (const Case& c : cases)
	{
		const ActionValue result = construct(AsBoolean::getInstance(), c.args);
		// The cast gives null for any other kind of object, so the assert has to come before boxed
		// is used.
		Boolean* boxed = checkedCast<Boolean>(static_cast<Object*>(result.getObject()));
		ASSERT_TRUE(boxed) << c.name;
		EXPECT_EQ(boxed->get(), c.value) << c.name;
		const ActionValue valueOf = callMethod(context, boxed, L"valueOf");
		ASSERT_TRUE(valueOf.isBoolean()) << c.name;
		EXPECT_EQ(valueOf.getBoolean(), c.value) << c.name;
		EXPECT_EQ(callMethod(context, boxed, L"toString").asString(), c.value ? L"true" : L"false") << c.name;
		// Converting the box itself names its type; only the script method toString gives the
		// value.
		EXPECT_EQ(result.asString(), L"object (korvane.flash.Boolean)") << c.name;
	}
}

TEST_F(BasicClassesTest, NumberClass)
{
	// Text is not parsed, so "5" becomes 0, whereas true becomes 1. The values are exact in
	// binary, which allows comparing floats with EXPECT_EQ.
	struct Case { const char* name; std::vector<ActionValue> args; float value; const wchar_t* text; };
	const Case cases[] = {
		{ "string 5", { text(L"5") }, 0.0f, L"0" },
		{ "true", { ActionValue(true) }, 1.0f, L"1" },
		{ "2.5", { number(2.5f) }, 2.5f, L"2.5" },
		{ "none", {}, 0.0f, L"0" },
	};
	for (const Case& c : cases)
	{
		const ActionValue result = construct(AsNumber::getInstance(), c.args);
		Number* boxed = checkedCast<Number>(static_cast<Object*>(result.getObject()));
		ASSERT_TRUE(boxed) << c.name;
		EXPECT_EQ(boxed->get(), c.value) << c.name;
		// The radix argument is ignored.
		EXPECT_EQ(callMethod(context, boxed, L"toString", { number(16.0f) }).asString(), c.text) << c.name;
		const ActionValue valueOf = callMethod(context, boxed, L"valueOf");
		ASSERT_TRUE(valueOf.isNumber()) << c.name;
		EXPECT_EQ(valueOf.getNumber(), c.value) << c.name;
	}
}

TEST_F(BasicClassesTest, NumberConstantsAnswerOnTheClassObject)
{
	using Limits = std::numeric_limits<float>;
	ActionValue value;
	ASSERT_TRUE(AsNumber::getInstance()->getMember(L"MAX_VALUE", value));
	EXPECT_EQ(value.getNumber(), 3.40282347e38f);
	ASSERT_TRUE(AsNumber::getInstance()->getMember(L"MIN_VALUE", value));
	// 2^-126, about 1.18e-38, is the smallest normal float, not the smaller denormal one.
	EXPECT_EQ(value.getNumber(), std::ldexp(1.0f, -126));
	ASSERT_TRUE(AsNumber::getInstance()->getMember(L"NaN", value));
	// NaN is unequal even to itself, so EXPECT_EQ could not check it.
	EXPECT_TRUE(std::isnan(value.getNumber()));
	ASSERT_TRUE(AsNumber::getInstance()->getMember(L"NEGATIVE_INFINITY", value));
	EXPECT_EQ(value.getNumber(), -Limits::infinity());
	ASSERT_TRUE(AsNumber::getInstance()->getMember(L"POSITIVE_INFINITY", value));
	EXPECT_EQ(value.getNumber(), Limits::infinity());
}

TEST_F(BasicClassesTest, BoxedMethodsAppliedToAForeignThisYieldUndefined)
{
	Ref<ActionObject> plain(new ActionObject());
	ActionObject* booleanPrototype = prototypeOf(AsBoolean::getInstance()).getObject();
	ActionObject* numberPrototype = prototypeOf(AsNumber::getInstance()).getObject();
	for (const wchar_t* name : { L"toString", L"valueOf" })
	{
		EXPECT_TRUE(callFunction(context, memberFunction(booleanPrototype, name), plain).isUndefined()) << name;
		EXPECT_TRUE(callFunction(context, memberFunction(numberPrototype, name), plain).isUndefined()) << name;
		EXPECT_TRUE(callFunction(context, memberFunction(numberPrototype, name), nullptr).isUndefined()) << name;
	}
	// Through Function.call as a script would write Number.prototype.toString.call(o).
	Ref<ActionFunction> numberToString = memberFunction(numberPrototype, L"toString");
	EXPECT_TRUE(callMethod(context, numberToString, L"call", { ActionValue(plain) }).isUndefined());
	// Function.call boxes 1.5 into a Number first, so toString meets the type it needs, unlike
	// with the plain object above.
	EXPECT_EQ(callMethod(context, numberToString, L"call", { number(1.5f) }).asString(), L"1.5");
}

TEST_F(BasicClassesTest, BuiltInPrototypesDoNotInheritObjectMembers)
{
	const ActionValue boxed = construct(AsNumber::getInstance(), { number(1.0f) });
	ActionValue value;
	EXPECT_FALSE(boxed.getObject()->getMember(L"hasOwnProperty", value));
	// Finding toString shows that the lookup does reach the prototype, so the missing
	// hasOwnProperty is a real absence.
	EXPECT_TRUE(boxed.getObject()->getMember(L"toString", value));
}

}
