/*
 * Assembles small scripts, runs them through ScriptRunner and compares what they trace, to pin
 * down how script functions are called. Arguments travel on the caller's stack, pushed last first,
 * then their count, then the name or object to call; the call takes these off and leaves one
 * result. The tests follow that path through argument binding, registers, "this", preloaded values
 * and pool use, and end with superclass calls. Some of them call the function objects from C++ as
 * well, to see the pool offset and the stack directly.
 */
#include <gtest/gtest.h>
#include "Flash/Action/ActionFunction1.h"
#include "Flash/Action/ActionFunction2.h"
#include "Flash/Action/ActionSuper.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

using F2 = ActionFunction2;

// The result of getMember is dropped, so a missing member shows only in the value returned;
// callers check it through getFunction or getObject.
ActionValue member(ActionObject* object, const std::wstring& name)
{
	ActionValue value;
	object->getMember(name, value);
	return value;
}

// f(1, 2) as a statement, the arguments pushed last first.
Asm& callF12(Asm& a, const char* name = "f")
{
	// The 2 pushed third is the argument count, not an argument. The final Pop discards the
	// result, so that the statement leaves the stack as it found it.
	return a.push({ Asm::num(2), Asm::num(1), Asm::num(2), Asm::str(name) }).op(op::CallFunction).op(op::Pop);
}

TEST(ScriptFunctionTest, DefineFunctionGetsItsArgumentsOnItsStack)
{
	ScriptRunner runner;
	Asm a;
	a.defineFunction("f", { "a", "b" })
		.op(op::Trace).op(op::Trace).push({ Asm::str("a") }).op(op::GetVariable).op(op::Trace)
		.endFunction();
	callF12(a).end();
	// The last argument is on top, so the two bare traces print 2, then 1. The parameter names are
	// not bound as variables: reading "a" gives undefined.
	EXPECT_EQ(runner.run(a), (Traces{ L"2", L"1", L"undefined" }));
	EXPECT_TRUE(runner.stack.empty());
}

TEST(ScriptFunctionTest, ReturnValueIsTheTopLeftOnTheStack)
{
	ScriptRunner runner;
	Asm a;
	// The call is sum(3, 4): the 2 before the name is the count. Add2 takes both arguments off the
	// function's stack and leaves 7. The function "none" pops both and ends without a Return, so
	// nothing is left to become its result.
	a.defineFunction("sum", {}).op(op::Add2).op(op::Return).endFunction()
		.defineFunction("none", {}).op(op::Pop).op(op::Pop).endFunction()
		.push({ Asm::num(4), Asm::num(3), Asm::num(2), Asm::str("sum") }).op(op::CallFunction).op(op::Trace)
		.push({ Asm::num(4), Asm::num(3), Asm::num(2), Asm::str("none") }).op(op::CallFunction).op(op::Trace).end();
	EXPECT_EQ(runner.run(a), (Traces{ L"7", L"undefined" }));
}

TEST(ScriptFunctionTest, DefineLocalInsideAFunctionEndsWithTheCall)
{
	ScriptRunner runner;
	Asm a;
	a.defineFunction("f", {}).push({ Asm::str("loc"), Asm::num(1) }).op(op::DefineLocal)
		.push({ Asm::str("loc") }).op(op::GetVariable).op(op::Trace).endFunction();
	a.push({ Asm::num(0), Asm::str("f") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::str("loc") }).op(op::GetVariable).op(op::Trace).end();
	// The local is readable in the body and gone for the code after the call.
	EXPECT_EQ(runner.run(a), (Traces{ L"1", L"undefined" }));
	ActionValue value;
	// It must not have landed on the caller's "this" object either.
	EXPECT_FALSE(runner.self->getLocalMember(L"loc", value));
}

TEST(ScriptFunctionTest, ThisIsTheCallersThisOrTheMethodsObject)
{
	ScriptRunner runner;
	runner.self->setMember(L"name", ActionValue(L"top"));
	Ref<ActionObject> object(new ActionObject());
	object->setMember(L"name", ActionValue(L"o"));
	runner.self->setMember(L"o", ActionValue(object));
	Asm a;
	// The function traces this.name, so each trace tells which object the call made "this": "top"
	// for the runner's self, "o" for the object.
	a.defineFunction("who", {}).push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("name") }).op(op::GetMember)
		.op(op::Trace).endFunction()
		// o.who = who; who(); o.who(); who.call(o)
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("who"), Asm::str("who") }).op(op::GetVariable).op(op::SetMember)
		.push({ Asm::num(0), Asm::str("who") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::num(0), Asm::str("o") }).op(op::GetVariable).push({ Asm::str("who") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::num(1), Asm::str("who") }).op(op::GetVariable)
		.push({ Asm::str("call") }).op(op::CallMethod).op(op::Pop).end();
	// In order: a plain call keeps the caller's "this", a method call uses the object it is made
	// on, and call() takes its first argument as "this".
	EXPECT_EQ(runner.run(a), (Traces{ L"top", L"o", L"o" }));
}

TEST(ScriptFunctionTest, MethodCallWithoutANameCallsTheObjectItself)
{
	// f.tag = "F"; f[undefined]() traces this.tag: "this" is the function itself.
	ScriptRunner runner;
	Asm a;
	a.defineFunction("f", {}).push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("tag") }).op(op::GetMember)
		.op(op::Trace).endFunction()
		.push({ Asm::str("f") }).op(op::GetVariable).push({ Asm::str("tag"), Asm::str("F") }).op(op::SetMember)
		.push({ Asm::num(0), Asm::str("f") }).op(op::GetVariable).push({ Asm::undef() }).op(op::CallMethod).op(op::Pop).end();
	// Only the function carries the member "tag", so "F" can come from nowhere else.
	EXPECT_EQ(runner.run(a), Traces{ L"F" });
}

TEST(ScriptFunctionTest, RecursionThroughRegisters)
{
	ScriptRunner runner;
	// The body pushes n twice: the lower copy waits on the stack while n - 1 is worked out and
	// passed on, then is multiplied with the result. For n = 3 that is 3 * fact(2) = 3 * 2 = 6. It
	// works only if each nested call has a register 1 of its own.
	Asm a;
	// function fact(n) { if (!(n > 1)) return 1; return n * fact(n - 1); } with n in register 1
	a.defineFunction2("fact", 2, F2::SuppressArguments | F2::SuppressSuper, { { 1, "n" } })
		.push({ Asm::reg(1), Asm::num(1) }).op(op::Greater).ifTrue("more").push({ Asm::num(1) }).op(op::Return)
		.label("more").push({ Asm::reg(1), Asm::reg(1), Asm::num(1) }).op(op::Subtract).push({ Asm::num(1), Asm::str("fact") })
		.op(op::CallFunction).op(op::Multiply).op(op::Return).endFunction()
		.push({ Asm::num(10), Asm::num(1), Asm::str("fact") }).op(op::CallFunction).op(op::Trace).end();
	EXPECT_EQ(runner.run(a), Traces{ L"3628800" });
	EXPECT_TRUE(runner.warnings.empty());
}

struct PreloadCase
{
	const char* name;
	// Preload flags put values into registers, suppress flags keep the local variables from being
	// made. The two are independent: with both set for "arguments", the register holds it and the
	// variable is undefined. "this" is still found as a variable when it is suppressed.
	uint16_t flags;
	// Preloaded values fill the registers from 1 upwards, with no gap for a flag that is not set:
	// "this" and global land in 1 and 2, "arguments" and "super" likewise when they are the pair
	// chosen.
	Traces expected;
};

// The body traces registers 1 to 3 as text, then the local variables "arguments", "super" (its kind) and "this".
const PreloadCase c_preloadCases[] = {
	{ "nothing suppressed", 0, { L"undefined", L"undefined", L"undefined", L"1, 2", L"function", L"true" } },
	{ "everything suppressed", F2::SuppressThis | F2::SuppressArguments | F2::SuppressSuper,
		{ L"undefined", L"undefined", L"undefined", L"undefined", L"undefined", L"true" } },
	{ "this and global", F2::PreloadThis | F2::PreloadGlobal | F2::SuppressArguments | F2::SuppressSuper,
		{ L"self", L"global", L"undefined", L"undefined", L"undefined", L"true" } },
	{ "this, arguments and root", F2::PreloadThis | F2::PreloadArguments | F2::PreloadRoot | F2::SuppressSuper,
		{ L"self", L"1, 2", L"root", L"1, 2", L"undefined", L"true" } },
	{ "arguments and super preloaded and suppressed", F2::PreloadArguments | F2::SuppressArguments | F2::PreloadSuper | F2::SuppressSuper,
		{ L"1, 2", L"function (super)", L"undefined", L"undefined", L"undefined", L"true" } },
	{ "parent is null without a character", F2::PreloadParent | F2::SuppressArguments | F2::SuppressSuper,
		{ L"null", L"undefined", L"undefined", L"undefined", L"undefined", L"true" } },
};

class PreloadTest : public testing::TestWithParam<PreloadCase>
{
};

TEST_P(PreloadTest, RegistersAndVariables)
{
	ScriptRunner runner;
	// A plain string stands in for the root, so that the register holding it traces as a readable
	// word.
	runner.global->setMember(L"_root", ActionValue(L"root"));
	// Gives the script a name for self that does not depend on "this", to compare registers and
	// "this" against.
	runner.self->setMember(L"me", ActionValue(runner.self));

	Asm a;
	// Four registers are 0 to 3; the body looks at 1 to 3, the ones the preloads use here.
	a.defineFunction2("f", 4, GetParam().flags, {});
	for (uint8_t r = 1; r <= 3; ++r)
	{
		// Registers holding self or the global object trace as a word; others as their text.
		const std::string r_ = std::to_string(r), notSelf = "notSelf" + r_, text = "text" + r_, done = "done" + r_;
		// Not turns the comparison round, so the branch is taken when the register does not hold
		// self. The labels carry the register number because the three copies of this code share
		// one function body.
		a.push({ Asm::reg(r), Asm::str("me") }).op(op::GetVariable).op(op::StrictEquals).op(op::Not).ifTrue(notSelf)
			.push({ Asm::str("self") }).op(op::Trace).jump(done).label(notSelf)
			.push({ Asm::reg(r), Asm::str("_global") }).op(op::GetVariable).op(op::StrictEquals).op(op::Not).ifTrue(text)
			.push({ Asm::str("global") }).op(op::Trace).jump(done).label(text)
			.push({ Asm::reg(r) }).op(op::Trace).label(done);
	}
	// "super" is traced by its type, or as the word "undefined" when it is missing. "this" is
	// traced as the outcome of comparing it with "me", hence the "true" that ends each expected
	// list.
	a.push({ Asm::str("arguments") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::str("super") }).op(op::GetVariable).push({ Asm::undef() }).op(op::StrictEquals).ifTrue("nosuper")
		.push({ Asm::str("super") }).op(op::GetVariable).op(op::TypeOf).op(op::Trace).jump("this")
		.label("nosuper").push({ Asm::str("undefined") }).op(op::Trace)
		.label("this").push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("me") }).op(op::GetVariable).op(op::StrictEquals).op(op::Trace)
		.endFunction();
	callF12(a).end();

	// Register slots come from the pool unwritten: flush it so that they read undefined.
	runner.context->getPool().flush();
	EXPECT_EQ(runner.run(a), GetParam().expected);
}

// Each row of the table runs as a test of its own.
INSTANTIATE_TEST_SUITE_P(Flags, PreloadTest, testing::ValuesIn(c_preloadCases), caseName<PreloadCase>);

TEST(ScriptFunctionTest, ParametersBindToRegistersOrVariablesAndExtraArgumentsStack)
{
	ScriptRunner runner;
	Asm a;
	// A parameter with a register number goes to that register only, and one with register 0
	// becomes a local variable. For f("a", "b") register 2 holds "a" and "local" holds "b", which
	// join to "ab", while no variable "inReg" exists.
	a.defineFunction2("f", 3, F2::SuppressArguments | F2::SuppressSuper, { { 2, "inReg" }, { 0, "local" } })
		.push({ Asm::reg(2), Asm::str("local") }).op(op::GetVariable).op(op::StringAdd).op(op::Trace)
		.push({ Asm::str("inReg") }).op(op::GetVariable).op(op::Trace).endFunction()
		.defineFunction2("one", 2, F2::SuppressArguments | F2::SuppressSuper, { { 1, "p" } })
		.op(op::Trace).op(op::Trace).push({ Asm::reg(1) }).op(op::Trace).op(op::Trace).endFunction()
		.push({ Asm::str("b"), Asm::str("a"), Asm::num(2), Asm::str("f") }).op(op::CallFunction).op(op::Pop)
		.push({ Asm::num(3), Asm::num(2), Asm::num(1), Asm::num(3), Asm::str("one") }).op(op::CallFunction).op(op::Pop).end();
	// In one(1, 2, 3) the single parameter takes 1 into register 1, and the other arguments stay
	// on the function's stack with 3 on top. After 3, 2 and the register, the last Trace finds the
	// stack empty and prints undefined.
	EXPECT_EQ(runner.run(a), (Traces{ L"ab", L"undefined", L"3", L"2", L"1", L"undefined" }));
}

TEST(ScriptFunctionTest, PoolOffsetIsGivenBackAfterACall)
{
	ScriptRunner runner;
	Asm a;
	// Returns its first argument, so the result also proves that the binding worked while the pool
	// offset is being watched.
	a.defineFunction2("f", 8, 0, { { 1, "x" } }).push({ Asm::reg(1) }).op(op::Return).endFunction().end();
	runner.run(a);
	Ref<ActionFunction> f = member(runner.self, L"f").getFunction();
	ASSERT_TRUE(f);

	ActionValuePool& pool = runner.context->getPool();
	const int32_t before = pool.getOffset();
	ActionValue args[2] = { ActionValue(5.0f), ActionValue(6.0f) };
	// Arguments in an array are in call order: 5 is bound to x, and 6 is surplus.
	EXPECT_EQ(f->callWithArguments(runner.context, runner.self, ActionValueArray(args, 2)).asNumber(), 5.0f);
	EXPECT_EQ(pool.getOffset(), before);

	ActionFrame caller(runner.context, runner.self, nullptr, 0, 4, nullptr, nullptr);
	// Read again here, because the caller's frame has taken a slice of the pool itself and keeps
	// it through the call.
	const int32_t beforeCall = pool.getOffset();
	caller.getStack().push(ActionValue(9.0f));
	// This 1 is the argument count that call() takes from the caller's stack; the 9 below it is
	// the argument. No name is pushed, since the function is already at hand.
	caller.getStack().push(ActionValue(1.0f));
	EXPECT_EQ(f->call(&caller, runner.self).asNumber(), 9.0f);
	EXPECT_EQ(pool.getOffset(), beforeCall);
	// The callee has to remove both the count and the argument, otherwise they would be left for
	// the caller's next instruction.
	EXPECT_TRUE(caller.getStack().empty());
}

TEST(ScriptFunctionTest, FunctionsInheritTheFunctionPrototypeAndHaveTheirOwn)
{
	ScriptRunner runner;
	runner.run(Asm().defineFunction("f", {}).endFunction().end());
	Ref<ActionFunction> f = member(runner.self, L"f").getFunction();
	ASSERT_TRUE(f);
	// The script never sets "call" on the function, so it has to be inherited.
	EXPECT_TRUE(member(f, L"call").getFunction());
	ActionValue prototype;
	// The lookup is local, so the prototype object must belong to this function and not be shared
	// through inheritance. That object in turn inherits hasOwnProperty.
	ASSERT_TRUE(f->getLocalMember(L"prototype", prototype));
	EXPECT_TRUE(member(prototype.getObject(), L"hasOwnProperty").getFunction());
	EXPECT_EQ(f->getName(), L"f");
}

// Base and Derived on the global object, as class code defines them; Derived extends Base.
Asm& defineClasses(Asm& a)
{
	// "super" is left unsuppressed here because the functions of Derived use it; those of Base add
	// the flag that suppresses it.
	const uint16_t flags = F2::SuppressArguments;
	// _global.Base = function(x) { this.base = x; trace("Base " + x); }
	a.push({ Asm::str("_global") }).op(op::GetVariable).push({ Asm::str("Base") })
		.defineFunction2("", 2, flags | F2::SuppressSuper, { { 1, "x" } })
		.push({ Asm::str("this") }).op(op::GetVariable).push({ Asm::str("base"), Asm::reg(1) }).op(op::SetMember)
		.push({ Asm::str("Base "), Asm::reg(1) }).op(op::Add2).op(op::Trace).endFunction().op(op::SetMember);
	// _global.Derived = function(x) { super(x); trace("Derived " + x); }
	a.push({ Asm::str("_global") }).op(op::GetVariable).push({ Asm::str("Derived") })
		.defineFunction2("", 2, flags, { { 1, "x" } })
		.push({ Asm::reg(1), Asm::num(1), Asm::str("super") }).op(op::GetVariable).push({ Asm::undef() }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("Derived "), Asm::reg(1) }).op(op::Add2).op(op::Trace).endFunction().op(op::SetMember);
	// Extends takes the superclass from the top and the subclass below it. It gives Derived a new
	// prototype object linked to that of Base, so it has to run before "who" is set on Derived's
	// prototype, or that method would be lost.
	a.push({ Asm::str("Derived") }).op(op::GetVariable).push({ Asm::str("Base") }).op(op::GetVariable).op(op::Extends);
	// Base.prototype.who = function() { trace("Base.who"); }
	a.push({ Asm::str("Base") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str("who") })
		.defineFunction2("", 1, flags | F2::SuppressSuper, {}).push({ Asm::str("Base.who") }).op(op::Trace).endFunction().op(op::SetMember);
	// Derived.prototype.who = function() { trace("Derived.who"); super.who(); }
	a.push({ Asm::str("Derived") }).op(op::GetVariable).push({ Asm::str("prototype") }).op(op::GetMember).push({ Asm::str("who") })
		.defineFunction2("", 1, flags, {}).push({ Asm::str("Derived.who") }).op(op::Trace)
		.push({ Asm::num(0), Asm::str("super") }).op(op::GetVariable).push({ Asm::str("who") }).op(op::CallMethod).op(op::Pop)
		.endFunction().op(op::SetMember);
	return a;
}

TEST(SuperTest, ConstructorAndMethodsReachTheSuperclass)
{
	ScriptRunner runner;
	Asm a;
	// Only defines the two classes; the traces appear once the code added below creates an object
	// and calls its method.
	defineClasses(a);
	// d = new Derived(5); d.who(); trace(d.base);
	a.push({ Asm::str("d"), Asm::num(5), Asm::num(1), Asm::str("Derived") }).op(op::NewObject).op(op::SetVariable)
		.push({ Asm::num(0), Asm::str("d") }).op(op::GetVariable).push({ Asm::str("who") }).op(op::CallMethod).op(op::Pop)
		.push({ Asm::str("d") }).op(op::GetVariable).push({ Asm::str("base") }).op(op::GetMember).op(op::Trace).end();
	// The super call passes the super object as "this", so the base constructor's member lands
	// on it and not on the new object.
	EXPECT_EQ(runner.run(a), (Traces{ L"Base 5", L"Derived 5", L"Derived.who", L"Base.who", L"undefined" }));
	EXPECT_TRUE(runner.warnings.empty());
	// The new object was consumed by SetVariable and the result of who() by Pop, so nothing may
	// remain.
	EXPECT_TRUE(runner.stack.empty());
}

TEST(SuperTest, SuperWithoutASuperclassYieldsUndefinedAndLeavesTheArguments)
{
	ScriptRunner runner;
	Asm a;
	// C extends nothing, so its "super" has no constructor to call.
	a.defineFunction2("C", 1, F2::SuppressArguments, {})
		.push({ Asm::num(7), Asm::num(1), Asm::str("super") }).op(op::GetVariable).push({ Asm::undef() }).op(op::CallMethod)
		.op(op::Trace).op(op::Trace).op(op::Trace).endFunction()
		.push({ Asm::num(0), Asm::str("C") }).op(op::GetVariable).op(op::NewObject).op(op::Pop).end();
	// The three traces empty the stack from the top: the undefined result, then the count 1 and
	// the argument 7, which a call that reached a function would have removed.
	EXPECT_EQ(runner.run(a), (Traces{ L"undefined", L"1", L"7" }));
}

TEST(SuperTest, SuperObjectOfAnInstance)
{
	ScriptRunner runner;
	Asm a;
	defineClasses(a);
	// There is no Pop at the end: the new object stays on the runner's stack, where the C++ code
	// below picks it up.
	a.push({ Asm::num(1), Asm::num(1), Asm::str("Derived") }).op(op::NewObject).end();
	runner.run(a);
	ASSERT_EQ(runner.stack.size(), 1u);
	Ref<ActionSuper> super(new ActionSuper(runner.stack[0].getObject()));
	ActionObject* base = member(runner.global, L"Base").getObject();
	EXPECT_EQ(super->getSuperConstructor(), base);
	// For an instance of Derived, "super" refers one level up: to the function Base and to the
	// prototype object that belongs to it.
	EXPECT_EQ(super->getSuperPrototype(), member(base, L"prototype").getObject());
	// The call reaches Base, whose body has no Return and leaves nothing on its stack, so the
	// result is undefined.
	EXPECT_TRUE(super->callWithArguments(runner.context, runner.self, ActionValueArray()).isUndefined());
	EXPECT_EQ(super->getName(), L"super");
}

}
