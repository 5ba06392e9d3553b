/*
 * Checks the Error, System, Security, Accessibility and I18N classes that scripts see. Members are
 * called directly through a context where the exact value matters, and through small assembled
 * programs where the way a script reaches them matters, with the trace lines as the result. The
 * I18N tests first merge texts into the shared dictionary, which format then reads by key. Log
 * captures have to exist before the calls whose warnings they are to hold.
 */
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Flash/Action/Classes/AsAccessibility.h"
#include "Flash/Action/Classes/AsError.h"
#include "Flash/Action/Classes/AsI18N.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/AsSecurity.h"
#include "Flash/Action/Classes/AsSystem.h"
#include "I18n/Dictionary.h"
#include "I18n/I18N.h"
#include "ActionTestUtilities.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

// Looks at the class object's own members only and gives null if it has no "prototype". The
// pointer holds no reference: it is good for as long as the class object keeps its prototype.
ActionObject* prototypeOf(ActionObject* classObject)
{
	ActionValue prototype;
	return classObject->getLocalMember(L"prototype", prototype) ? prototype.getObject() : nullptr;
}

// Constructs without a script. The arguments are passed on as a pointer and a count into args,
// which lives until the call returns.
ActionValue construct(ActionClass* classObject, ActionContext* context, std::vector<ActionValue> args = {})
{
	return classObject->construct(context, ActionValueArray(args.data(), uint32_t(args.size())));
}

}

TEST(SystemClassesTest, ErrorObjectsKeepTheirMessageAsGiven)
{
	Ref<ActionContext> context = makeContext();
	const Ref<AsError> error = AsError::getInstance();

	const ActionValue withNumber = construct(error, context, { number(5.0f), text(L"ignored") });
	ASSERT_TRUE(withNumber.isObject());
	ActionValue message;
	ASSERT_TRUE(withNumber.getObject()->getLocalMember(L"message", message));
	// The message keeps its type: the number 5 is stored as a number, not as the text "5". The
	// second argument is ignored.
	EXPECT_TRUE(message.isNumber());
	EXPECT_EQ(message.getNumber(), 5.0f);

	const ActionValue plain = construct(error, context);
	ASSERT_TRUE(plain.isObject());
	// Without an argument the object gets no message of its own, yet getMember below finds one,
	// since it follows the prototype chain and getLocalMember does not.
	EXPECT_FALSE(plain.getObject()->getLocalMember(L"message", message));
	ASSERT_TRUE(plain.getObject()->getMember(L"message", message));
	EXPECT_EQ(message.asString(), L"");
	ActionValue name;
	ASSERT_TRUE(plain.getObject()->getMember(L"name", name));
	EXPECT_TRUE(name.isString());
	EXPECT_EQ(name.getWideString(), L"");
	ActionValue proto;
	ASSERT_TRUE(plain.getObject()->getLocalMember(L"__proto__", proto));
	EXPECT_EQ(proto.getObject(), prototypeOf(error));
	// The prototype adds no toString, so an error uses whatever it inherits. The variable message
	// merely takes the unused output here.
	EXPECT_FALSE(prototypeOf(error)->getLocalMember(L"toString", message));

	// Called as a function it constructs as well; a script reads the message back.
	ScriptRunner runner;
	Asm program;
	// The name "e" is pushed first and waits under the call: CallFunction takes the function name,
	// the argument count and the arguments and leaves the result, then SetVariable takes that
	// result and "e". NewObject expects the same order, so "f" is set in the same way.
	program.push({ Asm::str("e"), Asm::str("bad"), Asm::num(1), Asm::str("Error") }).op(op::CallFunction).op(op::SetVariable)
		.push({ Asm::str("e") }).op(op::GetVariable).push({ Asm::str("message") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::str("f"), Asm::num(0), Asm::str("Error") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::str("f") }).op(op::GetVariable).push({ Asm::str("message") }).op(op::GetMember).op(op::Trace);
	EXPECT_EQ(runner.run(program), (Traces{ L"bad", L"" }));
}

TEST(SystemClassesTest, SystemSecurityAndAccessibilityAnswerWithoutDoingAnything)
{
	Ref<ActionContext> context = makeContext();

	// System.security is the very class object the global object names "Security".
	ActionValue security;
	ASSERT_TRUE(AsSystem::getInstance()->getMember(L"security", security));
	ActionValue globalSecurity;
	ASSERT_TRUE(context->getGlobal()->getMember(L"Security", globalSecurity));
	// Comparing the pointers shows that both names lead to one object, not to two equal ones.
	EXPECT_EQ(security.getObject(), globalSecurity.getObject());
	EXPECT_EQ(security.getObject(), AsSecurity::getInstance().ptr());
	ActionValue proto;
	// System's prototype has no "__proto__" of its own, unlike the object made by Error above.
	EXPECT_FALSE(prototypeOf(AsSystem::getInstance())->getLocalMember(L"__proto__", proto));

	for (const wchar_t* name : { L"allowDomain", L"allowInsecureDomain", L"loadPolicyFile" })
	{
		// A movie writes the line once, however often its scripts call: each member in a movie of its own.
		Ref<ActionContext> movie = makeContext();
		LogCapture warnings(log::warning);
		LogCapture errors(log::error);
		EXPECT_TRUE(callMethod(movie, AsSecurity::getInstance(), name, { text(L"*"), number(1.0f) }).isUndefined()) << name;
		// The second call is there to show that it adds no second line.
		EXPECT_TRUE(callMethod(movie, AsSecurity::getInstance(), name).isUndefined()) << name;
		// One line for two calls, and the same text for all three members: the warning names
		// allowDomain whichever was called.
		EXPECT_EQ(warnings.lines(), (std::vector<std::wstring>{ L"Security.allowDomain not implemented" })) << name;
		EXPECT_TRUE(errors.lines().empty());
	}

	const ActionValue active = callMethod(context, AsAccessibility::getInstance(), L"isActive");
	// The type is checked first, so that undefined is not taken for false.
	EXPECT_TRUE(active.isBoolean());
	EXPECT_FALSE(active.getBoolean());
	EXPECT_TRUE(callMethod(context, AsAccessibility::getInstance(), L"updateProperties", { number(1.0f) }).isUndefined());

	// Called as functions the classes give undefined; new gives a plain object of the class.
	ScriptRunner runner;
	Asm program;
	for (const char* name : { "System", "Security", "Accessibility", "I18N" })
	{
		// Each class adds two traces: the type of what a plain call gives, "undefined", and
		// whether the "__proto__" of a new object is strictly equal to the class's prototype,
		// "true". Four classes and the isActive call at the end make nine lines.
		program.push({ Asm::num(0), Asm::str(name) }).op(op::CallFunction).op(op::TypeOf).op(op::Trace)
			.push({ Asm::num(0), Asm::str(name) }).op(op::NewObject).push({ Asm::str("__proto__") }).op(op::GetMember)
			.push({ Asm::str(name) }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).op(op::StrictEquals).op(op::Trace);
	}
	// CallMethod takes the method name, then the object, then the argument count, so they are
	// pushed the other way round.
	program.push({ Asm::num(0), Asm::str("Accessibility") }).op(op::GetVariable).push({ Asm::str("isActive") }).op(op::CallMethod).op(op::TypeOf).op(op::Trace);
	EXPECT_EQ(runner.run(program), (Traces{ L"undefined", L"true", L"undefined", L"true", L"undefined", L"true", L"undefined", L"true", L"boolean" }));
}

TEST(SystemClassesTest, FormatFillsTheDictionaryText)
{
	Ref<i18n::Dictionary> dictionary = new i18n::Dictionary();
	dictionary->set(L"flash.test.level", L"Level {0} of {1}");
	dictionary->set(L"flash.test.all", L"{3}{2}{1}{0}{4}|{x}");
	dictionary->set(L"flash.test.self", L"<{0}>");
	// The instance is shared by the whole process and the texts are not taken out again, so later
	// tests still see these keys.
	i18n::I18N::getInstance().merge(dictionary);

	Ref<ActionContext> context = makeContext();
	const auto format = [&](std::vector<ActionValue> args) {
		return callMethod(context, AsI18N::getInstance(), L"format", std::move(args));
	};
	// The first argument is the key and the rest are the values for {0} onwards. In
	// "flash.test.all" four values give "dcba"; {4} has no value and leaves nothing, and {x}
	// counts as {0} and gives "a". A key that is not in the dictionary is used as the text itself,
	// so its placeholders are filled too, and the number 12 as a key gives "12".
	const struct
	{
		std::vector<ActionValue> args;
		const wchar_t* result;
	} cases[] = {
		{ {}, L"" },
		{ { text(L"flash.test.level"), number(1), number(2), number(3), number(4), number(5) }, L"" },
		{ { text(L"flash.test.level"), number(3), number(10) }, L"Level 3 of 10" },
		{ { text(L"flash.test.level"), number(3) }, L"Level 3 of " },
		{ { text(L"flash.test.level"), number(2.5f), ActionValue(true) }, L"Level 2.5 of true" },
		{ { text(L"flash.test.level") }, L"Level  of " },
		{ { text(L"flash.test.all"), text(L"a"), text(L"b"), text(L"c"), text(L"d") }, L"dcba|a" },
		{ { text(L"flash.test.missing {0}!"), text(L"x") }, L"flash.test.missing x!" },
		{ { number(12.0f) }, L"12" },
		{ { text(L"flash.test.self"), text(L"{0}") }, L"<{0}>" },
	};
	for (const auto& c : cases)
	{
		const ActionValue result = format(c.args);
		// Stops at a result of another type, since the next line reads it as a string.
		ASSERT_TRUE(result.isString()) << c.result;
		EXPECT_EQ(result.getWideString(), c.result);
	}
	// Constructing directly gives undefined, although new in a script yields an object, as the
	// test before this one expects.
	EXPECT_TRUE(AsI18N::getInstance()->construct(context, ActionValueArray()).isUndefined());
}

// A value that brings its own placeholder back is put in a bounded number of times, and what that
// may build is charged to the script before the text is built: past the script's text limit the
// script stops instead.
TEST(SystemClassesTest, FormatIsBoundedByScriptLimits)
{
	Ref<i18n::Dictionary> dictionary = new i18n::Dictionary();
	dictionary->set(L"flash.test.twice", L"{0}{0}");
	i18n::I18N::getInstance().merge(dictionary);

	ScriptRunner runner;
	// 614400 characters: one copy fits below the limit of 1048576, two do not. It is set from
	// outside, so the program need not build it.
	runner.global->setMember(L"large", ActionValue(std::wstring(600 * 1024, L'x')));
	Asm program;
	// Arguments are pushed last first, so "large" goes below the key. The second call would trace
	// its result if the script went on after the first.
	program.push({ Asm::str("large") }).op(op::GetVariable).push({ Asm::str("flash.test.twice"), Asm::num(2), Asm::str("I18N") }).op(op::GetVariable)
		.push({ Asm::str("format") }).op(op::CallMethod).op(op::TypeOf).op(op::Trace)
		.push({ Asm::str("{0}x"), Asm::str("flash.test.twice"), Asm::num(2), Asm::str("I18N") }).op(op::GetVariable)
		.push({ Asm::str("format") }).op(op::CallMethod).op(op::Trace);
	runner.run(program);
	EXPECT_TRUE(runner.traces.empty());
	// The charge is the dictionary text's 6 characters plus two values of 614400, which makes
	// 1228806. The placeholders are not subtracted, so it is slightly more than the finished text
	// would need.
	EXPECT_EQ(runner.warnings, (std::vector<std::wstring>{ L"Script stopped; a text of 1228806 characters is longer than 1048576" }));

	// A new runner, so nothing charged or stopped in the first one plays a part.
	ScriptRunner small;
	Asm selfFilling;
	selfFilling.push({ Asm::str("{0}x"), Asm::str("flash.test.twice"), Asm::num(2), Asm::str("I18N") }).op(op::GetVariable)
		.push({ Asm::str("format") }).op(op::CallMethod).op(op::StringLength).op(op::Trace);
	// Each replacement puts 4 characters in place of 3 and so adds one. From the 6 of "{0}{0}" to
	// 1030 there are 1024 replacements, after which the filling ends with placeholders still in
	// the text.
	EXPECT_EQ(small.run(selfFilling), (Traces{ L"1030" }));
}
