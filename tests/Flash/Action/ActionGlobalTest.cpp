/*
 * Builds a script context and checks its global object: the members it holds, and how its
 * functions answer when called by name with literal arguments. GoogleTest constructs the fixture
 * anew for each test, so a member set on the global in one test is set on that test's own context.
 * Two tests build a second context beside the fixture's, to tell what belongs to one global object
 * from what is shared or lives longer than it.
 */
#include <limits>
#include <gtest/gtest.h>
#include "Flash/Action/Classes/AsArray.h"
#include "Flash/Action/Classes/AsBoolean.h"
#include "Flash/Action/Classes/AsFunction.h"
#include "Flash/Action/Classes/AsNumber.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/AsString.h"
#include "ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

class ActionGlobalTest : public ::testing::Test
{
protected:
	ActionObject* global() { return context->getGlobal(); }

	ActionValue globalCall(const wchar_t* name, std::vector<ActionValue> args)
	{
		return callMethod(context, global(), name, std::move(args));
	}

	Ref<ActionContext> context = makeContext();
};

TEST_F(ActionGlobalTest, MembersAfterConstruction)
{
	// Objects are compared by pointer, so the global must hold the very instance that getInstance
	// returns, not another object with the same members.
	struct Entry { const wchar_t* name; ActionObject* object; };
	const Entry classes[] = {
		{ L"Object", AsObject::getInstance() },
		{ L"Array", AsArray::getInstance() },
		{ L"Boolean", AsBoolean::getInstance() },
		{ L"Function", AsFunction::getInstance() },
		{ L"Number", AsNumber::getInstance() },
		{ L"String", AsString::getInstance() },
	};
	ActionValue value;
	for (const Entry& entry : classes)
	{
		// A failed lookup ends the test here, because the next line reads value as the object just
		// found.
		ASSERT_TRUE(global()->getLocalMember(entry.name, value)) << entry.name;
		EXPECT_EQ(value.getObject(), entry.object) << entry.name;
	}
	for (const wchar_t* name : { L"ASSetPropFlags", L"escape", L"isNaN" })
	{
		ASSERT_TRUE(global()->getLocalMember(name, value)) << name;
		EXPECT_TRUE(value.getFunction()) << name;
	}

	ASSERT_TRUE(global()->getLocalMember(L"Number", value));
	ActionValue maxValue;
	ASSERT_TRUE(value.getObject()->getMember(L"MAX_VALUE", maxValue));
	// The expected limit is that of float, not double, since script numbers are compared in single
	// precision here.
	EXPECT_EQ(maxValue.asNumber(), std::numeric_limits<float>::max());

	// The Object prototype is reached through the chain.
	EXPECT_EQ(globalCall(L"toString", {}).asString(), L"object (korvane.flash.ActionGlobal)");
}

TEST_F(ActionGlobalTest, PackageObjects)
{
	ActionValue flash, geom, mx, transitions, easing;
	// The lookups go level by level, and each assertion guards the getObject() dereference that
	// follows it: geom needs flash, and easing needs transitions, which needs mx.
	ASSERT_TRUE(global()->getLocalMember(L"flash", flash));
	ASSERT_TRUE(flash.getObject()->getLocalMember(L"geom", geom));
	ASSERT_TRUE(global()->getLocalMember(L"mx", mx));
	ASSERT_TRUE(mx.getObject()->getLocalMember(L"transitions", transitions));
	ASSERT_TRUE(transitions.getObject()->getLocalMember(L"easing", easing));
	EXPECT_TRUE(geom.isObject() && geom.getObject());
	EXPECT_TRUE(easing.isObject() && easing.getObject());
	// Package objects inherit the Object prototype.
	EXPECT_TRUE(memberFunction(easing.getObject(), L"hasOwnProperty"));
}

TEST_F(ActionGlobalTest, TwoGlobalsShareTheClassObjects)
{
	// Both contexts stay alive to the end of the test, so the two global pointers cannot be equal
	// through reuse of a freed address.
	Ref<ActionContext> other = makeContext();
	ActionValue a, b;
	ASSERT_TRUE(global()->getLocalMember(L"Array", a));
	ASSERT_TRUE(other->getGlobal()->getLocalMember(L"Array", b));
	EXPECT_NE(global(), other->getGlobal());
	EXPECT_EQ(a.getObject(), b.getObject());
}

TEST_F(ActionGlobalTest, Escape)
{
	struct Case { std::wstring input; const wchar_t* output; };
	// Escaped characters up to 0xFF become a percent sign and two upper-case hex digits, larger
	// ones %u and four digits: 0xFF gives %FF, 0x100 gives %u0100.
	const Case cases[] = {
		{ L"Hello, World~", L"Hello,%20World~" },
		{ L"", L"" },
		{ L"a b", L"a%20b" },
		{ L"@", L"%40" },
		{ L"\n", L"%0A" },
		{ L"az-AZ_09.", L"az-AZ_09." },
		{ L"%&+/", L"%25%26%2B%2F" },
		{ std::wstring(1, wchar_t(0xE9)), L"%E9" },
		{ std::wstring(1, wchar_t(0xFF)), L"%FF" },
		{ std::wstring(1, wchar_t(0x100)), L"%u0100" },
		{ std::wstring(1, wchar_t(0x20AC)), L"%u20AC" },
		{ std::wstring(1, wchar_t(0xFFFF)), L"%uFFFF" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(globalCall(L"escape", { ActionValue(c.input) }).asString(), c.output) << c.output;

	// The argument becomes text before it is escaped, so 1.5 keeps its dot, and a missing argument
	// gives the text of undefined.
	EXPECT_EQ(globalCall(L"escape", { number(1.5f) }).asString(), L"1.5");
	EXPECT_EQ(globalCall(L"escape", {}).asString(), L"undefined");
}

TEST_F(ActionGlobalTest, IsNaN)
{
	struct Case { const char* name; std::vector<ActionValue> args; bool result; };
	// Values that are not numbers count as NaN without being converted first, so true and the
	// digits "12" both give true. Infinity is a number and gives false.
	const Case cases[] = {
		{ "NaN", { number(std::numeric_limits<float>::quiet_NaN()) }, true },
		{ "5", { number(5.0f) }, false },
		{ "infinity", { number(std::numeric_limits<float>::infinity()) }, false },
		{ "true", { ActionValue(true) }, true },
		{ "digits", { text(L"12") }, true },
		{ "undefined", { ActionValue() }, true },
		{ "object", { ActionValue(Ref<ActionObject>(new ActionObject())) }, true },
		{ "none", {}, true },
	};
	for (const Case& c : cases)
	{
		const ActionValue result = globalCall(L"isNaN", c.args);
		ASSERT_TRUE(result.isBoolean()) << c.name;
		EXPECT_EQ(result.getBoolean(), c.result) << c.name;
	}
}

TEST_F(ActionGlobalTest, ASSetPropFlagsDoesNothing)
{
	global()->setMember(L"x", number(1.0f));
	// The call names x, yet x must still read 1 afterwards.
	EXPECT_TRUE(globalCall(L"ASSetPropFlags", { ActionValue(global()), text(L"x"), number(7.0f) }).isUndefined());
	ActionValue value;
	ASSERT_TRUE(global()->getLocalMember(L"x", value));
	EXPECT_EQ(value.asNumber(), 1.0f);
}

TEST_F(ActionGlobalTest, GlobalFunctionsOutliveTheirGlobalObject)
{
	// Declared outside the block, so the function value is still held after the test's reference
	// to the other context is dropped. The call then runs in the fixture's context.
	ActionValue escape;
	{
		Ref<ActionContext> other = makeContext();
		ASSERT_TRUE(other->getGlobal()->getLocalMember(L"escape", escape));
	}
	EXPECT_EQ(callFunction(context, escape.getFunction(), nullptr, { text(L" ") }).asString(), L"%20");
}

}
