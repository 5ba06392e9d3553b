/*
 * Runs short bytecode programs through a ScriptRunner and checks the effects of the variable,
 * member, call, class and URL opcodes. Asm assembles the instructions; a push lists its values
 * bottom first, so the last one listed is the first one an opcode takes. Effects are read from the
 * runner's traces, warnings, errors and remaining stack, and from the members of runner.self, the
 * target, and runner.global. Native callbacks report through the shared g_calls, so a test that
 * reads it has to clear it before it runs its program.
 */
#include <gtest/gtest.h>
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsObject.h"
#include "ScriptRunner.h"

using namespace korvane;
using namespace korvane::flash;
using namespace korvane::test;

namespace
{

// The result of getMember is dropped, so a missing member comes back as undefined and reads as 0
// through asNumber. Tests that must tell a missing member from an undefined one call
// getLocalMember themselves.
ActionValue member(ActionObject* object, const std::wstring& name)
{
	ActionValue value;
	object->getMember(name, value);
	return value;
}

TEST(ActionVariableTest, GlobalIsReadButTheTargetIsWritten)
{
	ScriptRunner runner;
	runner.global->setMember(L"g", ActionValue(1.0f));
	// The first read finds no g on the target and goes on to the global object. SetVariable then
	// creates g on the target, which hides the global one: the second read gives 2 while the
	// global member keeps 1.
	runner.run(Asm().push({ Asm::str("g") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::str("g"), Asm::num(2) }).op(op::SetVariable)
		.push({ Asm::str("g") }).op(op::GetVariable).op(op::Trace).end());
	EXPECT_EQ(runner.traces, (Traces{ L"1", L"2" }));
	EXPECT_EQ(member(runner.global, L"g").asNumber(), 1.0f);
	EXPECT_EQ(member(runner.self, L"g").asNumber(), 2.0f);
}

TEST(ActionVariableTest, NamesAreWholeNamesNotPaths)
{
	// "_root.x" and "_root/x" name nothing; "_root" then a member read does.
	ScriptRunner runner;
	Ref<ActionObject> root(new ActionObject());
	root->setMember(L"x", ActionValue(4.0f));
	runner.global->setMember(L"_root", ActionValue(root));
	// The dot is an ordinary character of this member name, so the last read of the program must
	// find it as it stands.
	runner.self->setMember(L"a.b", ActionValue(L"dotted"));
	runner.run(Asm()
		.push({ Asm::str("_root.x") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::str("_root/x") }).op(op::GetVariable).op(op::Trace)
		.push({ Asm::str("_root") }).op(op::GetVariable).push({ Asm::str("x") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::str("a.b") }).op(op::GetVariable).op(op::Trace).end());
	EXPECT_EQ(runner.traces, (Traces{ L"undefined", L"undefined", L"4", L"dotted" }));
}

TEST(ActionVariableTest, GlobalNameGivesTheGlobalObjectUnlessSomethingIsCalledSo)
{
	ScriptRunner runner;
	// There is no Trace here on purpose: the value has to stay on the stack so that the object's
	// identity can be compared, not its text.
	runner.run(Asm().push({ Asm::str("_global") }).op(op::GetVariable).end());
	ASSERT_EQ(runner.stack.size(), 1u);
	EXPECT_EQ(runner.stack[0].getObject(), runner.global.ptr());

	// A member of the target with this name takes precedence over the built-in meaning, so the
	// same program now yields the text.
	runner.self->setMember(L"_global", ActionValue(L"mine"));
	runner.run(Asm().push({ Asm::str("_global") }).op(op::GetVariable).op(op::Trace).end());
	EXPECT_EQ(runner.traces, Traces{ L"mine" });
}

TEST(ActionVariableTest, ThisIsTheFramesSelf)
{
	ScriptRunner runner;
	// The test sets no member called "this"; the name itself resolves to the object the frame runs
	// on.
	runner.run(Asm().push({ Asm::str("this") }).op(op::GetVariable).end());
	ASSERT_EQ(runner.stack.size(), 1u);
	EXPECT_EQ(runner.stack[0].getObject(), runner.self.ptr());
}

TEST(ActionVariableTest, DefineLocalAtTopLevelMakesAMemberOfTheTarget)
{
	ScriptRunner runner;
	runner.self->setMember(L"old", ActionValue(1.0f));
	// DefineLocal takes a value and the name below it, DefineLocal2 a name alone. The second one
	// also acts on a member that exists already: old goes from 1 to undefined instead of keeping
	// its value.
	runner.run(Asm().push({ Asm::str("v"), Asm::num(3) }).op(op::DefineLocal)
		.push({ Asm::str("old") }).op(op::DefineLocal2).end());
	EXPECT_EQ(member(runner.self, L"v").asNumber(), 3.0f);
	ActionValue old;
	// asNumber would give 0 for a removed member as well as for an undefined one, so the member's
	// presence and its type are checked separately.
	EXPECT_TRUE(runner.self->getLocalMember(L"old", old));
	EXPECT_TRUE(old.isUndefined());
}

TEST(ActionVariableTest, DeleteAndDelete2)
{
	ScriptRunner runner;
	Ref<ActionObject> object(new ActionObject());
	object->setMember(L"m", ActionValue(1.0f));
	runner.self->setMember(L"o", ActionValue(object));
	runner.self->setMember(L"t", ActionValue(2.0f));
	// Delete takes a name and the object below it and pushes whether something was removed: true
	// for m, false the second time because m is gone, false for the number 5, which is no object
	// with members. Delete2 takes only a name and removes it from the target.
	runner.run(Asm()
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("m") }).op(op::Delete).op(op::Trace)
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("m") }).op(op::Delete).op(op::Trace)
		.push({ Asm::num(5), Asm::str("m") }).op(op::Delete).op(op::Trace)
		.push({ Asm::str("t") }).op(op::Delete2).op(op::Trace).end());
	EXPECT_EQ(runner.traces, (Traces{ L"true", L"false", L"false", L"true" }));
	ActionValue gone;
	EXPECT_FALSE(runner.self->getLocalMember(L"t", gone));
}

// It outlives the single test, so lines from an earlier test would still be in it without a clear
// before the run.
std::vector<std::wstring> g_calls;

// Writes one line per call, with the arguments in brackets in the order received, and returns
// their number. With a self and the arguments a and b the line is "self [a][b]" and the script
// sees 2.
void recordCall(CallArgs& ca)
{
	std::wstring line = ca.self ? L"self " : L"no self ";
	for (uint32_t i = 0; i < ca.args.size(); ++i)
		line += L"[" + ca.args[i].asString() + L"]";
	g_calls.push_back(line);
	ca.ret = ActionValue(float(ca.args.size()));
}

// The constant lets a traced 7 prove that the getter ran, since no test object stores that number
// as a member.
void getterSeven(CallArgs& ca)
{
	ca.ret = ActionValue(7.0f);
}

TEST(ActionMemberTest, GetterAndSetterPropertiesAreCalled)
{
	ScriptRunner runner;
	Ref<ActionObject> object(new ActionObject());
	object->addProperty(L"p", createNativeMethod(&getterSeven), createNativeMethod(&recordCall));
	// With neither getter nor setter, a script read of q has to fall back to the plain member of
	// the same name, which is set on the next line.
	object->addProperty(L"q", nullptr, nullptr);
	object->setMember(L"q", ActionValue(L"plain"));
	runner.self->setMember(L"o", ActionValue(object));
	g_calls.clear();
	// The last GetMember finds a single value, the number 1, where it needs both a name and an
	// object. Running short is not fatal: it pushes undefined and the program goes on.
	runner.run(Asm()
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("p") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("p"), Asm::num(9) }).op(op::SetMember)
		.push({ Asm::str("o") }).op(op::GetVariable).push({ Asm::str("q") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::num(1) }).op(op::GetMember).op(op::Trace).end());
	// The getter's argument count was taken by the call; the empty getter falls back to the member.
	EXPECT_EQ(runner.traces, (Traces{ L"7", L"plain", L"undefined" }));
	// The setter receives the assigned value as its sole argument. The read of p leaves no line
	// because getterSeven does not record.
	EXPECT_EQ(g_calls, Traces{ L"self [9]" });
	EXPECT_TRUE(runner.stack.empty());
	ActionValue own;
	// Assigning through a setter must not also create a plain member, which would then sit beside
	// the property.
	EXPECT_FALSE(object->getLocalMember(L"p", own));
}

TEST(ActionMemberTest, PrimitivesHaveNoMembersButBoxForMethods)
{
	ScriptRunner runner;
	// Reading length from the bare string gives undefined, but CallMethod boxes the string and
	// finds toUpperCase on the box. Its operands are the argument count, the object above it and
	// the method name on top.
	runner.run(Asm()
		.push({ Asm::str("abc"), Asm::str("length") }).op(op::GetMember).op(op::Trace)
		.push({ Asm::num(0), Asm::str("abc"), Asm::str("toUpperCase") }).op(op::CallMethod).op(op::Trace).end());
	EXPECT_EQ(runner.traces, (Traces{ L"undefined", L"ABC" }));
}

TEST(ActionCallTest, UndefinedFunctionDropsItsArgumentsAndWarns)
{
	ScriptRunner runner;
	// From the top: the name, the count 2 and then two arguments. The failed call still takes all
	// four and pushes one undefined, and "keep" shows that nothing below them was touched.
	runner.run(Asm().push({ Asm::str("keep"), Asm::num(1), Asm::num(2), Asm::num(2), Asm::str("nothing") }).op(op::CallFunction).end());
	ASSERT_EQ(runner.stack.size(), 2u);
	EXPECT_EQ(runner.stack[0].asString(), L"keep");
	EXPECT_TRUE(runner.stack[1].isUndefined());
	EXPECT_EQ(runner.warnings, Traces{ L"Undefined function \"nothing\"" });
}

TEST(ActionCallTest, CallFunctionFindsGlobalsAndPassesTheCallersThis)
{
	ScriptRunner runner;
	runner.global->setMember(L"native", ActionValue(createNativeMethod(&recordCall)));
	g_calls.clear();
	// Arguments are pushed in reverse: "a" lies above "b", is popped first and becomes args[0],
	// hence [a][b] in the record.
	runner.run(Asm().push({ Asm::str("b"), Asm::str("a"), Asm::num(2), Asm::str("native") }).op(op::CallFunction).op(op::Trace).end());
	EXPECT_EQ(g_calls, Traces{ L"self [a][b]" });
	EXPECT_EQ(runner.traces, Traces{ L"2" });
	EXPECT_TRUE(runner.stack.empty());
}

TEST(ActionCallTest, UndefinedMethodWarnsWithTheNameText)
{
	ScriptRunner runner;
	runner.self->setMember(L"o", ActionValue(Ref<ActionObject>(new ActionObject())));
	// The first call has one argument and a real object without such a method. The second has the
	// number 5 as its object and undefined as its name, which is turned into the text "undefined"
	// for the warning.
	runner.run(Asm().push({ Asm::num(1), Asm::num(1), Asm::str("o") }).op(op::GetVariable).push({ Asm::str("missing") })
		.op(op::CallMethod).push({ Asm::num(0), Asm::num(5), Asm::undef() }).op(op::CallMethod).end());
	EXPECT_EQ(runner.warnings, (Traces{ L"Undefined method \"missing\"", L"Undefined method \"undefined\"" }));
	// One undefined is left per failed call, and the argument of the first call is gone, just as
	// with a failed CallFunction.
	ASSERT_EQ(runner.stack.size(), 2u);
	EXPECT_TRUE(runner.stack[0].isUndefined());
	EXPECT_TRUE(runner.stack[1].isUndefined());
}

TEST(ActionCallTest, NewObjectOfAnUnknownClassLeavesTheArguments)
{
	ScriptRunner runner;
	// In contrast to a failed CallFunction, only the class name is taken. The stack ends as 1, 2,
	// the count 2 and then undefined, which makes four values, so stack[2] is the count and not an
	// argument.
	runner.run(Asm().push({ Asm::num(1), Asm::num(2), Asm::num(2), Asm::str("Nope") }).op(op::NewObject).end());
	ASSERT_EQ(runner.stack.size(), 4u);
	EXPECT_EQ(runner.stack[2].asNumber(), 2.0f);
	EXPECT_TRUE(runner.stack[3].isUndefined());
}

TEST(ActionCallTest, NewObjectOfABuiltInClassByName)
{
	ScriptRunner runner;
	// With 2 above 3 the arguments arrive as 2, 3. The trace prints the array's own text form,
	// which separates elements by a comma and a blank.
	runner.run(Asm().push({ Asm::num(3), Asm::num(2), Asm::num(2), Asm::str("Array") }).op(op::NewObject).op(op::Trace)
		.push({ Asm::num(0), Asm::str("Object") }).op(op::NewObject).end());
	EXPECT_EQ(runner.traces, Traces{ L"2, 3" });
	ASSERT_EQ(runner.stack.size(), 1u);
	ActionValue proto;
	// The link must be on the new object itself, and it must be the very object that the class
	// holds as its prototype, not an equal copy.
	ASSERT_TRUE(runner.stack[0].getObject()->getLocalMember(L"__proto__", proto));
	EXPECT_EQ(proto.getObject(), member(AsObject::getInstance(), L"prototype").getObject());
}

TEST(ActionBuildTest, InitArrayAndInitObject)
{
	ScriptRunner runner;
	// InitObject takes the number of pairs first and then each value with its name below it. Here
	// that is a=3, b=2 and finally a=1, so the duplicate a ends as 1.
	runner.run(Asm().push({ Asm::num(5), Asm::num(1) }).op(op::InitArray).op(op::Trace)
		.push({ Asm::str("a"), Asm::num(1), Asm::str("b"), Asm::num(2), Asm::str("a"), Asm::num(3), Asm::num(3) }).op(op::InitObject).end());
	EXPECT_EQ(runner.traces, Traces{ L"5" });
	ASSERT_EQ(runner.stack.size(), 1u);
	ActionObject* object = runner.stack[0].getObject();
	ASSERT_NE(object, nullptr);
	// Pairs are popped top first, so the earliest pair of a name is written last.
	EXPECT_EQ(member(object, L"a").asNumber(), 1.0f);
	EXPECT_EQ(member(object, L"b").asNumber(), 2.0f);
}

TEST(ActionBuildTest, InitArrayOfFortyGrowsTheStack)
{
	ScriptRunner runner;
	Asm program;
	// Pushed from 39 down to 0, the values leave the stack as 0, 1, 2 and so on, so each element
	// equals its own index.
	for (int32_t i = 39; i >= 0; --i)
		program.push({ Asm::num(float(i)) });
	program.push({ Asm::num(40) }).op(op::InitArray).end();
	runner.run(program);
	ASSERT_EQ(runner.stack.size(), 1u);
	Array* array = dynamic_cast<Array*>(runner.stack[0].getObject());
	ASSERT_NE(array, nullptr);
	ASSERT_EQ(array->size(), 40u);
	EXPECT_EQ((*array)[0].asNumber(), 0.0f);
	EXPECT_EQ((*array)[39].asNumber(), 39.0f);
	// Holding forty operands at once is ordinary use and must not be reported.
	EXPECT_TRUE(runner.warnings.empty());
}

TEST(ActionBuildTest, TypeOfKinds)
{
	ScriptRunner runner;
	// A class such as Object counts as a function, while an array is only an object. A function
	// defined with an empty name is left on the stack, where TypeOf picks it up directly.
	runner.run(Asm()
		.push({ Asm::num(1) }).op(op::TypeOf).op(op::Trace)
		.push({ Asm::boolean(false) }).op(op::TypeOf).op(op::Trace)
		.push({ Asm::str("s") }).op(op::TypeOf).op(op::Trace)
		.push({ Asm::undef() }).op(op::TypeOf).op(op::Trace)
		.push({ Asm::str("Object") }).op(op::GetVariable).op(op::TypeOf).op(op::Trace)
		.push({ Asm::num(0) }).op(op::InitArray).op(op::TypeOf).op(op::Trace)
		.defineFunction("", {}).endFunction().op(op::TypeOf).op(op::Trace)
		.push({ Asm::num(0) }).op(op::InitObject).op(op::TypeOf).op(op::Trace).end());
	EXPECT_EQ(runner.traces, (Traces{ L"number", L"boolean", L"string", L"undefined", L"function", L"object", L"function", L"object" }));
}

TEST(ActionBuildTest, Enumerate2PushesPropertyNamesThenZero)
{
	ScriptRunner runner;
	Ref<ActionObject> plain(new ActionObject());
	plain->setMember(L"m", ActionValue(1.0f));
	Ref<ActionObject> withProperties(new ActionObject());
	withProperties->addProperty(L"b", createNativeMethod(&getterSeven), nullptr);
	withProperties->addProperty(L"a", createNativeMethod(&getterSeven), nullptr);
	runner.self->setMember(L"plain", ActionValue(plain));
	runner.self->setMember(L"props", ActionValue(withProperties));
	// The plain member m is not enumerated, so the first object gives just the 0, and the second
	// Trace meets an empty stack and prints undefined. For the other object "a" was pushed before
	// "b" although b was added first; popping shows 0, b, a.
	runner.run(Asm().push({ Asm::str("plain") }).op(op::GetVariable).op(op::Enumerate2).op(op::Trace).op(op::Trace)
		.push({ Asm::str("props") }).op(op::GetVariable).op(op::Enumerate2).op(op::Trace).op(op::Trace).op(op::Trace).end());
	EXPECT_EQ(runner.traces, (Traces{ L"0", L"undefined", L"0", L"b", L"a" }));
}

TEST(ActionClassTest, ExtendsLinksPrototypeAndConstructor)
{
	ScriptRunner runner;
	// Named functions become members of the target and leave nothing on the stack, so they are
	// fetched again by name. Extends takes the superclass from the top and the subclass below it
	// and pushes nothing.
	runner.run(Asm()
		.defineFunction("Base", {}).endFunction()
		.defineFunction("Derived", {}).endFunction()
		.push({ Asm::str("Derived") }).op(op::GetVariable).push({ Asm::str("Base") }).op(op::GetVariable).op(op::Extends).end());
	EXPECT_TRUE(runner.stack.empty());
	ActionObject* base = member(runner.self, L"Base").getObject();
	ActionObject* derived = member(runner.self, L"Derived").getObject();
	ASSERT_TRUE(base && derived);
	ActionObject* prototype = member(derived, L"prototype").getObject();
	ASSERT_NE(prototype, nullptr);
	ActionValue value;
	// getLocalMember is needed here: a link or constructor that is merely inherited would not show
	// that Extends wrote it on the subclass prototype.
	ASSERT_TRUE(prototype->getLocalMember(L"__proto__", value));
	EXPECT_EQ(value.getObject(), member(base, L"prototype").getObject());
	ASSERT_TRUE(prototype->getLocalMember(L"__constructor__", value));
	EXPECT_EQ(value.getObject(), base);
}

TEST(ActionClassTest, ImplementsOpTakesItsOperands)
{
	ScriptRunner runner;
	// From the top: the class, the count 2 and two interfaces. Only the stack balance is checked:
	// four values go and "keep" remains.
	runner.run(Asm().push({ Asm::str("keep") }).push({ Asm::str("Object") }).op(op::GetVariable).push({ Asm::str("Array") }).op(op::GetVariable)
		.push({ Asm::num(2), Asm::str("Object") }).op(op::GetVariable).op(op::ImplementsOp).end());
	ASSERT_EQ(runner.stack.size(), 1u);
	EXPECT_EQ(runner.stack[0].asString(), L"keep");
}

TEST(ActionUrlTest, GetUrlCallsTheGlobalFunction)
{
	ScriptRunner runner;
	// The function is looked up on the global object when the instruction runs, so replacing the
	// member is enough to intercept both forms.
	runner.global->setMember(L"getUrl", ActionValue(createNativeMethod(&recordCall)));
	g_calls.clear();
	runner.run(Asm().getUrl("FSCommand:quit", "").push({ Asm::str("http://x"), Asm::str("_blank") }).raw(op::GetUrl2, { 0 }).end());
	// GetUrl carries its two texts in the instruction while GetUrl2 takes them from the stack, yet
	// both arrive in the same order and without a self. The count that recordCall returns is
	// discarded, which the empty stack confirms.
	EXPECT_EQ(g_calls, (Traces{ L"no self [FSCommand:quit][]", L"no self [http://x][_blank]" }));
	EXPECT_TRUE(runner.stack.empty());
}

TEST(ActionUrlTest, GetUrlThatIsNoFunction)
{
	ScriptRunner runner;
	runner.global->setMember(L"getUrl", ActionValue(Ref<ActionObject>(new ActionObject())));
	runner.run(Asm().getUrl("a", "b").push({ Asm::str("u"), Asm::str("w") }).raw(op::GetUrl2, { 0 }).end());
	// Two failing instructions produce the message once as a warning and once as an error.
	EXPECT_EQ(runner.warnings, Traces{ L"_global.getUrl must be a function object" });
	EXPECT_EQ(runner.errors, Traces{ L"_global.getUrl must be a function object" });
	// GetUrl2 leaves both of its operands on the stack when there is no function to call.
	EXPECT_EQ(runner.stack.size(), 2u);
}

TEST(ActionUrlTest, StartDragTakesThreeOrSevenValues)
{
	ScriptRunner runner;
	// Top first: drag target, lock-centre flag, constrain flag, then the rectangle when constrained.
	runner.run(Asm().push({ Asm::str("keep"), Asm::num(0), Asm::num(1), Asm::str("t") }).op(op::StartDrag).end());
	EXPECT_EQ(runner.stack.size(), 1u);
	// With the constrain flag set, the four rectangle values 1 to 4 are taken too. The size is 1
	// again and not 2, so the stack seen here does not include the "keep" of the first run.
	runner.run(Asm().push({ Asm::str("keep"), Asm::num(1), Asm::num(2), Asm::num(3), Asm::num(4), Asm::num(1), Asm::num(0), Asm::str("t") })
		.op(op::StartDrag).end());
	EXPECT_EQ(runner.stack.size(), 1u);
}

}
