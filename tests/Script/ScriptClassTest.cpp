/*
 * Calls native classes through their script bindings directly, with Any values as arguments and no
 * Lua context in between. A method name is looked up to get its id, the id and the argument count
 * select a binder, and the binder converts the arguments, calls the object and wraps the result in
 * an Any. Calls that do not fit come back as void or null, and an object of the wrong class also
 * logs a warning, so the tests check the object's state and the log as well as the result.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptClass.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;

namespace
{

// Finds the id by a linear search; ids run from 0 to getMethodCount() - 1, and overloads share
// one.
uint32_t methodId(const IScriptClass& scriptClass, const std::wstring& name)
{
	for (uint32_t id = 0; id < scriptClass.getMethodCount(); ++id)
	{
		if (scriptClass.getMethodName(id) == name)
			return id;
	}
	// ADD_FAILURE marks the test as failed but lets it run on, and unlike FAIL it may stand in a
	// function that returns a value. The id returned is beyond any list, which invoke answers with
	// void.
	ADD_FAILURE() << "no method";
	return ~0u;
}

// argv is a copy that lives until the call returns, so the pointer handed on stays valid for the
// whole call. With no arguments the count is 0 and data() may be null.
Any invoke(const IScriptClass& scriptClass, Object* object, const std::wstring& name, std::vector<Any> argv = {})
{
	return scriptClass.invoke(object, methodId(scriptClass, name), uint32_t(argv.size()), argv.data());
}

}

TEST(ScriptClassTest, DescribesTheBoundClass)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	// Type records are compared by address: the export type is that of the bound class, not of the
	// binding.
	EXPECT_EQ(&Door::getClassTypeInfo(), &door->getExportType());
	// The template has no record of its own.
	EXPECT_EQ(&IScriptClass::getClassTypeInfo(), &door->getTypeInfo());
	EXPECT_TRUE(door->haveConstructor());
	// Overloads share one entry: the names are unique and keep the order of first addition.
	EXPECT_EQ(L"open", door->getMethodName(0));
	// isOpen has id 1 although open has several overloads, so adding an overload uses up no id.
	EXPECT_EQ(L"isOpen", door->getMethodName(1));
	std::vector<std::wstring> names;
	for (uint32_t id = 0; id < door->getMethodCount(); ++id)
		names.push_back(door->getMethodName(id));
	EXPECT_EQ(1, std::count(names.begin(), names.end(), L"open"));
	// The count is one past the last id; asking for its name gives an empty string.
	EXPECT_EQ(std::wstring(), door->getMethodName(door->getMethodCount()));

	// A class with nothing added to it: construct then returns null.
	Ref<AutoScriptClass<Key>> key = new AutoScriptClass<Key>();
	EXPECT_FALSE(key->haveConstructor());
	EXPECT_EQ(0u, key->getPropertyCount());
	EXPECT_EQ(nullptr, key->construct(0, nullptr).ptr());
}

TEST(ScriptClassTest, OverloadsAreChosenByArgumentCount)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	Ref<Door> object = new Door();

	// One door goes through all the rows in order, so each row starts from the opening the row
	// before left. The last one expects 3 again because the refused call must not change it.
	const struct { std::vector<Any> argv; float opening; } cases[] = {
		{ {}, 1.0f },
		{ { Any(0.5f) }, 1.5f },
		{ { Any(2.0f), Any(5.0f) }, 3.0f },
		// No overload takes three: nothing is called.
		{ { Any(1.0f), Any(2.0f), Any(3.0f) }, 3.0f },
	};
	for (const auto& c : cases)
	{
		const Any result = invoke(*door, object, L"open", c.argv);
		// Void comes back from the calls that ran as well as from the refused one, so only the
		// opening tells them apart.
		EXPECT_TRUE(result.isVoid());
		EXPECT_EQ(c.opening, object->getOpening()) << c.argv.size();
	}
	// An id beyond the list is void as well.
	EXPECT_TRUE(door->invoke(object, door->getMethodCount(), 0, nullptr).isVoid());
}

// Binders are kept by name and argument count. knock and setNumber both take one argument, so the
// later setNumber takes the place of knock, while open, which takes none, stays.
TEST(ScriptClassTest, ALaterBinderForTheSameCountReplacesTheFirst)
{
	Ref<AutoScriptClass<Door>> door = new AutoScriptClass<Door>();
	door->addMethod(L"act", &Door::open);
	door->addMethod(L"act", &Door::knock);
	door->addMethod(L"act", &Door::setNumber);
	EXPECT_EQ(1u, door->getMethodCount());

	Ref<Door> object = new Door();
	const Any argv[] = { Any(4.0f) };
	door->invoke(object, 0, 1, argv);
	// The 4 went to setNumber alone: the door's number is 4 and no knock was counted.
	EXPECT_EQ(0, object->getKnocks());
	EXPECT_EQ(4, object->getNumber());
	door->invoke(object, 0, 0, nullptr);
	EXPECT_TRUE(object->isOpen());
}

TEST(ScriptClassTest, ArgumentsAreConvertedToTheParameterTypes)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	// Fractions are cut off, not rounded, and text is read as a number first, so 1.9 and "1.9"
	// both give 1. 3e38 does not fit an int32_t, and a plain cast of it would be undefined in C++,
	// so the conversion has to clamp it to the maximum.
	const struct { const char* label; Any argument; int32_t knocks; } integers[] = {
		{ "1.9 float", Any(1.9f), 1 },
		{ "string 1.9", Any(L"1.9"), 1 },
		{ "string 3", Any(L"3"), 3 },
		{ "true", Any(true), 1 },
		{ "void", Any(), 0 },
		{ "huge", Any(3e38f), std::numeric_limits<int32_t>::max() },
	};
	for (const auto& c : integers)
	{
		// A new door for each row, so that no earlier row's knocks are counted.
		Ref<Door> object = new Door();
		invoke(*door, object, L"knock", { c.argument });
		EXPECT_EQ(c.knocks, object->getKnocks()) << c.label;
	}

	// Numbers are compared with zero without being cut to an integer first, or 0.5 would become
	// false. Text counts by its number, so "0" is false here, although Lua itself treats it as
	// true.
	const struct { const char* label; Any argument; bool locked; } booleans[] = {
		{ "0.0", Any(0.0f), false },
		{ "0.5", Any(0.5f), true },
		{ "string 0", Any(L"0"), false },
		{ "string 2", Any(L"2"), true },
		{ "object", Any(new Key()), true },
	};
	for (const auto& c : booleans)
	{
		Ref<Door> object = new Door();
		invoke(*door, object, L"setLocked", { c.argument });
		EXPECT_EQ(c.locked, object->isLocked()) << c.label;
	}

	Ref<Door> object = new Door();
	invoke(*door, object, L"setName", { Any(2.5f) });
	// The expected text comes from Any's own conversion, so the test does not fix how a number is
	// written.
	EXPECT_EQ(Any(2.5f).getWideString(), object->getName());
	// A void argument still counts as one. It selects the overload with one parameter and arrives
	// as 0; the overload without parameters would have left the opening at 1.
	invoke(*door, object, L"open", { Any() });
	EXPECT_EQ(0.0f, object->getOpening());
}

TEST(ScriptClassTest, ResultsBecomeScriptValues)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	Ref<Door> object = new Door(L"gate");
	object->setNumber(7);
	object->knock(3);

	// The type is checked apart from the value, since the getters of Any convert and would hide a
	// result of the wrong type.
	EXPECT_EQ(Any::AtBoolean, invoke(*door, object, L"isOpen").getType());
	EXPECT_EQ(Any::AtInteger, invoke(*door, object, L"getKnocks").getType());
	EXPECT_EQ(3, invoke(*door, object, L"getKnocks").getInteger());
	EXPECT_EQ(Any::AtFloat, invoke(*door, object, L"getOpening").getType());
	EXPECT_EQ(L"gate", invoke(*door, object, L"getName").getWideString());
	EXPECT_EQ(object.ptr(), invoke(*door, object, L"getSelf").getObjectPointer());

	// The door has number 7, so a key made for 7 fits. The key goes out as a result and comes back
	// as an argument, which shows that an object survives both directions.
	const Any key = invoke(*door, object, L"makeKey", { Any(7.0f) });
	ASSERT_EQ(Any::AtObject, key.getType());
	EXPECT_TRUE(invoke(*door, object, L"fits", { key }).getBoolean());

	// A null object result is an object value of null, which reaches Lua as nil.
	const Any nothing = invoke(*door, object, L"getRemembered");
	// Not void: a method that returned no object can be told from a call that was never made.
	EXPECT_EQ(Any::AtObject, nothing.getType());
	EXPECT_EQ(nullptr, nothing.getObjectPointer());
}

TEST(ScriptClassTest, StaticFunctionsServeAsMethodsAndConstructors)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	Ref<Door> object = new Door(L"four");
	EXPECT_EQ(8.0f, invoke(*door, object, L"width", { Any(2.0f) }).getFloat());

	const Any argv[] = { Any(L"made") };
	// construct returns a general object reference, so the cast also checks that a Door was made.
	// As with methods, the argument count picks the constructor.
	Ref<Door> made = checkedCast<Door>(door->construct(1, argv));
	ASSERT_TRUE(made);
	EXPECT_EQ(L"made", made->getName());
	EXPECT_TRUE(checkedCast<Door>(door->construct(0, nullptr)));
	// No constructor takes two arguments.
	EXPECT_EQ(nullptr, door->construct(2, argv).ptr());
}

TEST(ScriptClassTest, PropertiesReadAndWriteThroughTheirBinders)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	// Properties have ids of their own, counted from 0 in the order they were added, apart from
	// the method ids.
	ASSERT_EQ(2u, door->getPropertyCount());
	EXPECT_EQ(L"opening", door->getPropertyName(0));
	EXPECT_EQ(L"name", door->getPropertyName(1));
	EXPECT_EQ(std::wstring(), door->getPropertyName(2));

	Ref<Door> object = new Door(L"side");
	// A written value is converted as an argument is: the text "0.25" becomes the float 0.25
	// before the setter gets it.
	door->setPropertyValue(object, 0, Any(L"0.25"));
	EXPECT_EQ(0.25f, object->getOpening());
	EXPECT_EQ(0.25f, door->getPropertyValue(object, 0).getFloat());
	EXPECT_EQ(L"side", door->getPropertyValue(object, 1).getWideString());

	// A property without a setter is read-only; ids beyond the list do nothing.
	door->setPropertyValue(object, 1, Any(L"changed"));
	EXPECT_EQ(L"side", object->getName());
	door->setPropertyValue(object, 5, Any(1.0f));
	EXPECT_TRUE(door->getPropertyValue(object, 5).isVoid());
}

TEST(ScriptClassTest, AnObjectOfAnotherClassGetsVoidAndAWarning)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	Ref<Key> key = new Key(3);
	Ref<SlidingDoor> sliding = new SlidingDoor();

	// Has to be in place before the first call, as the five calls below are expected to log one
	// warning each: two by id, a property read, a property write and one by name.
	korvane::test::LogCapture warnings(log::warning);
	EXPECT_TRUE(invoke(*door, key, L"getKnocks").isVoid());
	EXPECT_TRUE(invoke(*door, nullptr, L"getKnocks").isVoid());
	EXPECT_TRUE(door->getPropertyValue(key, 0).isVoid());
	door->setPropertyValue(key, 0, Any(1.0f));
	EXPECT_TRUE(door->invokeByName(key, L"anything", 0, nullptr).isVoid());
	const std::vector<std::wstring> lines = warnings.lines();
	ASSERT_EQ(5u, lines.size());
	EXPECT_EQ(L"Script call \"getKnocks\" failed; object of type \"test.script.Key\" is not a \"test.script.Door\"", lines[0]);
	EXPECT_EQ(L"Script call \"getKnocks\" failed; object of type \"(null)\" is not a \"test.script.Door\"", lines[1]);

	// A derived class is a door.
	EXPECT_EQ(0, invoke(*door, sliding, L"getKnocks").getInteger());
	// lines is a copy taken earlier, so the log is read again. The count is still five, as the
	// call on the derived door added nothing.
	EXPECT_EQ(5u, warnings.lines().size());
}

TEST(ScriptClassTest, AnObjectArgumentOfAnotherClassArrivesAsNull)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	Ref<Door> object = new Door();
	Ref<Door> other = new Door();

	korvane::test::LogCapture warnings(log::warning);
	// The false alone does not say why; the warning shows that the argument was replaced by nil.
	EXPECT_FALSE(invoke(*door, object, L"fits", { Any(other.ptr()) }).getBoolean());
	ASSERT_EQ(1u, warnings.lines().size());
	EXPECT_EQ(L"Script argument passed as nil; object of type \"test.script.Door\" is not a \"test.script.Key\"", warnings.lines()[0]);

	// No object at all is null without a warning; any object suits an Object parameter.
	EXPECT_FALSE(invoke(*door, object, L"fits", { Any(1.0f) }).getBoolean());
	invoke(*door, object, L"remember", { Any(other.ptr()) });
	EXPECT_EQ(other.ptr(), object->getRemembered());
	// The same pointer has to arrive that was sent, or the door would not recognise itself.
	EXPECT_TRUE(invoke(*door, object, L"isSame", { Any(object.ptr()) }).getBoolean());
	// Still the one warning from the first call.
	EXPECT_EQ(1u, warnings.lines().size());
}

TEST(ScriptClassTest, UnknownNamesGoToTheHandlerWhenThereIsOne)
{
	Ref<AutoScriptClass<Door>> door = makeDoorClass();
	Ref<Door> object = new Door();
	const Any argv[] = { Any(1.0f), Any(2.0f) };
	// wave is not among the bound methods. The handler's result is passed back to the caller, and
	// the name it was given is kept on the object.
	EXPECT_EQ(2, door->invokeByName(object, L"wave", 2, argv).getInteger());
	EXPECT_EQ(L"wave", object->getLastUnknown());

	Ref<AutoScriptClass<Key>> key = new AutoScriptClass<Key>();
	Ref<Key> keyObject = new Key();
	// Without a handler an unknown name gives void.
	EXPECT_TRUE(key->invokeByName(keyObject, L"wave", 2, argv).isVoid());
}
