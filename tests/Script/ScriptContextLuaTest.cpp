/*
 * Runs Lua source through script contexts and checks what comes back: values, logged lines, object
 * lifetimes and class lookup. Native values go in as Any, through globals or call arguments, and
 * return the same way; native objects cross as Lua tables that hold a reference to them. Most
 * tests load a few Lua functions, call one by name, then compare its first result and the lines a
 * LogCapture collected. A capture has to exist before the call whose output it checks. Where an
 * actor and its context refer to each other, the tests break that loop by dropping the context or
 * letting the collector do it.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Rtti/TypeInfo.h"
#include "Script/IErrorCallback.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;

namespace
{

// TEST_F takes the suite name from a fixture class, and gtest builds a new one for each test, so
// no test sees another's globals through it. What the tests share is inherited.
class ScriptContextLuaTest : public ScriptTestBase
{
};

// Keeps the reports of executeScript in order of arrival, with syntax errors and other errors
// apart, so a test can check both what was reported and through which method.
struct RecordingCallback : public IErrorCallback
{
	std::vector<std::pair<int32_t, std::wstring>> syntaxErrors;
	std::vector<std::wstring> otherErrors;

	void syntaxError(int32_t line, const std::wstring& message) override { syntaxErrors.emplace_back(line, message); }

	void otherError(const std::wstring& message) override { otherErrors.push_back(message); }
};

// compare() clips the range to the length of the text, so a text shorter than the prefix compares
// unequal instead of throwing: "LU" against "LUA" gives false. An empty prefix matches any text.
bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
	return text.compare(0, prefix.size(), prefix) == 0;
}

TEST_F(ScriptContextLuaTest, GlobalsCrossBothWays)
{
	Ref<IScriptContext> script = context(L"");
	Ref<Door> door = new Door();
	// One character for each length UTF-8 can have: one byte for the letter A, two for U+00E9,
	// three for U+4E2D, and four for the surrogate pair, which stands for a single character. The
	// length check further down rests on this choice.
	const std::wstring text = { L'A', wchar_t(0xE9), wchar_t(0x4E2D), wchar_t(0xD83D), wchar_t(0xDE00) };

	script->setGlobal(L"b", Any(true));
	script->setGlobal(L"i", Any(int32_t(-7)));
	script->setGlobal(L"f", Any(2.5f));
	script->setGlobal(L"s", Any(text));
	script->setGlobal(L"o", Any(door.ptr()));
	// Set and then overwritten with a void value, which has to clear the global. It must read the
	// same as a name that was never set.
	script->setGlobal(L"v", Any(1.0f));
	script->setGlobal(L"v", Any());

	EXPECT_EQ(Any::AtBoolean, script->getGlobal(L"b").getType());
	// Numbers come back as floats, whatever they went in as.
	EXPECT_EQ(Any::AtFloat, script->getGlobal(L"i").getType());
	// The value is held as a float but still converts back to an integer; -7 has an exact float
	// form, so nothing is lost on the way.
	EXPECT_EQ(-7, script->getGlobal(L"i").getInteger());
	EXPECT_EQ(2.5f, script->getGlobal(L"f").getFloat());
	EXPECT_EQ(text, script->getGlobal(L"s").getWideString());
	EXPECT_EQ(door.ptr(), script->getGlobal(L"o").getObjectPointer());
	EXPECT_TRUE(script->getGlobal(L"v").isVoid());
	EXPECT_TRUE(script->getGlobal(L"never").isVoid());

	// Text reaches Lua as UTF-8.
	ASSERT_TRUE(script->executeScript(L"n = #s", false, nullptr));
	// The Lua length operator counts bytes, so the five wide units must give 10. A surrogate pair
	// encoded as two separate characters would give 12.
	EXPECT_EQ(1 + 2 + 3 + 4, script->getGlobal(L"n").getInteger());

	// A global name may be any text.
	script->setGlobal(text, Any(3.0f));
	EXPECT_EQ(3.0f, script->getGlobal(text).getFloat());
}

TEST_F(ScriptContextLuaTest, HaveFunctionIsTrueForAnyGlobalThatIsSet)
{
	// The flag is false on purpose: being set is what counts, not being true or callable. A test
	// on the truth of the value would miss it.
	Ref<IScriptContext> script = context(L"number = 5 function event() end flag = false");
	EXPECT_TRUE(script->haveFunction(L"number"));
	EXPECT_TRUE(script->haveFunction(L"event"));
	EXPECT_TRUE(script->haveFunction(L"flag"));
	EXPECT_FALSE(script->haveFunction(L"missing"));
}

TEST_F(ScriptContextLuaTest, ReadingGlobalsLeavesTheStackAsItWas)
{
	// A value left behind by each call would overflow the Lua stack long before the end.
	Ref<IScriptContext> script = context(L"x = 1 function event(a) return a end");
	// Three different paths run in each pass: reading a value, testing for one, and calling a name
	// that is not there. The last has no function to call, so it must clean up on its early way
	// out too.
	for (int i = 0; i < 100000; ++i)
	{
		script->getGlobal(L"x");
		script->haveFunction(L"x");
		script->executeFunction(L"missing", 0, nullptr);
	}
	const Any argv[] = { Any(4.0f) };
	// A real call after the loop shows that the state still takes an argument and hands back a
	// result.
	EXPECT_EQ(4.0f, script->executeFunction(L"event", 1, argv).getFloat());
}

TEST_F(ScriptContextLuaTest, SyntaxErrorsGoToTheLogOrTheCallback)
{
	Ref<IScriptContext> script = manager->createContext();
	{
		// Each capture lives in its own block, so the lines of one case cannot be counted in the
		// next.
		LogCapture errors;
		EXPECT_FALSE(script->executeScript(L"x = = 1", false, nullptr));
		ASSERT_EQ(1u, errors.lines().size());
		EXPECT_TRUE(startsWith(errors.lines()[0], L"LUA syntax error; ")) << errors.lines()[0];
		EXPECT_NE(std::wstring::npos, errors.lines()[0].find(L"unexpected symbol"));
	}
	{
		LogCapture errors;
		RecordingCallback callback;
		// With a callback given, the error goes to it alone and the log stays empty. The first two
		// lines are valid, so the reported line must be 3 and not the start of the script.
		EXPECT_FALSE(script->executeScript(L"a = 1\nb = 2\nc = = 3\n", false, &callback));
		EXPECT_TRUE(errors.lines().empty());
		ASSERT_EQ(1u, callback.syntaxErrors.size());
		EXPECT_EQ(3, callback.syntaxErrors[0].first);
		// Lua puts the source name and line before its message. The line arrives as a number of
		// its own, and the text keeps the space that followed the last colon.
		EXPECT_EQ(L" unexpected symbol near '='", callback.syntaxErrors[0].second);
		EXPECT_TRUE(callback.otherErrors.empty());
	}
	// Nothing of a script that does not load has run.
	EXPECT_TRUE(script->getGlobal(L"a").isVoid());
}

// The same source is loaded twice, first with the compile-only flag and then without it. Success
// in the first case means only that the text compiled; the global appears after the second.
TEST_F(ScriptContextLuaTest, CompileOnlyLoadsWithoutRunning)
{
	Ref<IScriptContext> script = manager->createContext();
	EXPECT_TRUE(script->executeScript(L"ran = true", true, nullptr));
	EXPECT_TRUE(script->getGlobal(L"ran").isVoid());
	EXPECT_TRUE(script->executeScript(L"ran = true", false, nullptr));
	EXPECT_TRUE(script->getGlobal(L"ran").getBoolean());
}

TEST_F(ScriptContextLuaTest, ATopLevelErrorIsNotReported)
{
	Ref<IScriptContext> script = manager->createContext();
	LogCapture errors;
	// The result tells whether the script loaded, not whether it ran to its end. What ran before
	// the error stays in place, so "before" is set while "after" is not; a caller that needs to
	// know must look at such effects.
	EXPECT_TRUE(script->executeScript(L"before = 1 error('top') after = 1", false, nullptr));
	EXPECT_TRUE(errors.lines().empty());
	EXPECT_EQ(1, script->getGlobal(L"before").getInteger());
	EXPECT_TRUE(script->getGlobal(L"after").isVoid());
}

TEST_F(ScriptContextLuaTest, FunctionsTakeArgumentsAndGiveTheirFirstResult)
{
	Ref<IScriptContext> script = context(
		L"function add(a, b, c) return a + b + c, 'second' end\n"
		L"function describe(...) local t = {} for i = 1, select('#', ...) do t[i] = type((select(i, ...))) end return table.concat(t, ',') end\n"
		L"function nothing() end\n"
		L"function echo(v) return v end\n");
	// Floats and integers mix freely: 1 + 2 + 0.5 gives 3.5. The function also returns 'second',
	// which is dropped because a call hands back one value.
	const Any numbers[] = { Any(1.0f), Any(int32_t(2)), Any(0.5f) };
	EXPECT_EQ(3.5f, script->executeFunction(L"add", 3, numbers).getFloat());

	Ref<Door> door = new Door();
	Ref<SecretDoor> secret = new SecretDoor();
	// The last three values all become nil: a void value, a null object pointer, and an object
	// whose own type has no script class. The script counts with select('#', ...), which includes
	// trailing nils; the length of a table would not reliably do so.
	const Any mixed[] = { Any(true), Any(int32_t(1)), Any(L"text"), Any(door.ptr()), Any(), Any(static_cast<Object*>(nullptr)), Any(secret.ptr()) };
	EXPECT_EQ(L"boolean,number,string,table,nil,nil,nil", script->executeFunction(L"describe", 7, mixed).getWideString());

	EXPECT_TRUE(script->executeFunction(L"nothing", 0, nullptr).isVoid());
	const Any numericText[] = { Any(L"3") };
	// A string that reads as a number comes back as a float.
	EXPECT_EQ(Any::AtFloat, script->executeFunction(L"echo", 1, numericText).getType());
	// Calling a name that is not set gives the same void result as a function that returns
	// nothing, so the result alone cannot tell them apart.
	EXPECT_TRUE(script->executeFunction(L"missing", 0, nullptr).isVoid());
}

TEST_F(ScriptContextLuaTest, AnErrorInAnEventIsReportedAndTheNextEventRuns)
{
	Ref<IScriptContext> script = context(
		L"count = 0\n"
		L"function fail() count = count + 1 error('broken door') end\n"
		L"function failWithTable() error({}) end\n"
		L"function callNil() local t = nil return t.x end\n"
		L"function tick() count = count + 1 return count end\n");
	LogCapture errors;
	EXPECT_TRUE(script->executeFunction(L"fail", 0, nullptr).isVoid());
	EXPECT_TRUE(script->executeFunction(L"failWithTable", 0, nullptr).isVoid());
	EXPECT_TRUE(script->executeFunction(L"callNil", 0, nullptr).isVoid());
	// The count goes to 1 in fail before it raises its error, and to 2 here. The failed call
	// therefore kept its effects, and the three errors left the state usable.
	EXPECT_EQ(2, script->executeFunction(L"tick", 0, nullptr).getInteger());

	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(3u, lines.size());
	EXPECT_TRUE(startsWith(lines[0], L"LUA PANIC; Unrecoverable error \"")) << lines[0];
	// Only the end of the line is checked, with its closing quote, because Lua puts the position
	// of the error before a text message. A table raised as an error gets no position, so the next
	// line can be compared whole.
	EXPECT_NE(std::wstring::npos, lines[0].find(L"broken door\""));
	// An error value that is no text is named by its type.
	EXPECT_EQ(L"LUA PANIC; Unrecoverable error \"(error object is a table value)\"", lines[1]);
	EXPECT_NE(std::wstring::npos, lines[2].find(L"attempt to index"));
}

TEST_F(ScriptContextLuaTest, AnErrorValueThatIsNoTextIsWrittenAsTheStandAloneInterpreterWritesIt)
{
	// Each row pairs a Lua expression, pasted between the brackets of error(), with the text
	// expected in the log. A new row must be one valid expression.
	const struct
	{
		const wchar_t* raised;
		const wchar_t* written;
	} cases[] = {
		{ L"setmetatable({}, { __tostring = function() return 'the door is stuck' end })", L"the door is stuck" },
		{ L"{}", L"(error object is a table value)" },
		{ L"true", L"(error object is a boolean value)" },
		{ L"nil", L"(error object is a nil value)" },
		{ L"print", L"(error object is a function value)" },
		{ L"coroutine.create(print)", L"(error object is a thread value)" },
		// A __tostring that fails, gives no text or yields leaves the type; one that never ends is
		// stopped, and its stop is written (OutputLimitsTest).
		{ L"setmetatable({}, { __tostring = function() error('again') end })", L"(error object is a table value)" },
		{ L"setmetatable({}, { __tostring = function() return 12 end })", L"(error object is a table value)" },
		{ L"setmetatable({}, { __tostring = function() coroutine.yield() end })", L"(error object is a table value)" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::PrintToString(std::wstring(c.raised)));
		// A fresh context for each row keeps one failure from touching the next. The second
		// function is called after the error to show that the same state still runs scripts.
		Ref<IScriptContext> script = context(std::wstring(L"function event() error(") + c.raised + L") end function after() return 'next' end");
		LogCapture errors;
		EXPECT_TRUE(script->executeFunction(L"event", 0, nullptr).isVoid());
		ASSERT_EQ(1u, errors.lines().size());
		EXPECT_EQ(std::wstring(L"LUA PANIC; Unrecoverable error \"") + c.written + L"\"", unnamed(errors.lines()[0]));
		EXPECT_EQ(L"next", script->executeFunction(L"after", 0, nullptr).getWideString());
	}
}

TEST_F(ScriptContextLuaTest, ErrorsInMetamethodsOfTheGlobalsAreCaught)
{
	// Once this metatable is on the global table, reading an absent name or assigning a new one
	// runs script code that raises an error. Native access to globals has to catch that, though no
	// script function is being called.
	Ref<IScriptContext> script = context(
		L"setmetatable(_G, { __index = function(t, k) error('no global ' .. k) end,\n"
		L"  __newindex = function(t, k, v) error('read-only') end })");
	LogCapture errors;
	EXPECT_TRUE(script->getGlobal(L"missing").isVoid());
	EXPECT_FALSE(script->haveFunction(L"missing"));
	script->setGlobal(L"x", Any(1.0f));
	EXPECT_TRUE(script->executeFunction(L"missing", 0, nullptr).isVoid());
	// One line for each of the four calls above, in their order: the read, the function test, the
	// write and the call. Index 0 is thus the read and index 2 the write.
	ASSERT_EQ(4u, errors.lines().size());
	for (const std::wstring& line : errors.lines())
		EXPECT_TRUE(startsWith(line, L"LUA PANIC; Unrecoverable error \"")) << line;
	EXPECT_NE(std::wstring::npos, errors.lines()[0].find(L"no global missing"));
	EXPECT_NE(std::wstring::npos, errors.lines()[2].find(L"read-only"));
}

TEST_F(ScriptContextLuaTest, MethodsReceiveSelfFirst)
{
	Ref<IScriptContext> script = context(
		L"function eventTick(self, context, time) self:knock(3) return time * 2 end\n"
		L"function eventNil(self) return self == nil end\n");
	Ref<Door> door = new Door();
	Ref<Key> key = new Key();
	// Self is not part of the argument array; it is put in front. The key lands in context and
	// 0.25 in time, so the result is 0.25 * 2 = 0.5.
	const Any argv[] = { Any(key.ptr()), Any(0.25f) };
	EXPECT_EQ(0.5f, script->executeMethod(door, L"eventTick", 2, argv).getFloat());
	EXPECT_EQ(3, door->getKnocks());
	// Self of a type without its own script class arrives as nil.
	Ref<SecretDoor> secret = new SecretDoor();
	EXPECT_TRUE(script->executeMethod(secret, L"eventNil", 0, nullptr).getBoolean());
	EXPECT_TRUE(script->executeMethod(door, L"missing", 0, nullptr).isVoid());
}

TEST_F(ScriptContextLuaTest, ObjectsKeepTheirIdentityThroughScripts)
{
	// rawequal compares the tables themselves and skips metamethods, so it shows that two tables
	// exist for one door. Identity has to be asked of the native side, through isSame.
	Ref<IScriptContext> script = context(
		L"function keep(self, door) kept = door end\n"
		L"function check(self, door)\n"
		L"  return not rawequal(door, kept) and self:isSame(door) and self:isSame(kept) and door:getSelf():isSame(self)\n"
		L"end\n"
		L"function giveBack(self) return kept end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	script->executeMethod(door, L"keep", 1, argv);
	// Each crossing makes a new table, yet every table reaches the same object.
	EXPECT_TRUE(script->executeMethod(door, L"check", 1, argv).getBoolean());
	// The stored table was made during an earlier call, yet it must still lead to the original
	// native pointer and not to a copy.
	EXPECT_EQ(door.ptr(), script->executeMethod(door, L"giveBack", 0, nullptr).getObjectPointer());
}

TEST_F(ScriptContextLuaTest, ObjectsMadeByNativeCodeReachScriptsAndComeBack)
{
	// The door is set to 9, so of the two keys made here only the one numbered 9 fits. The last
	// condition checks that an object result which is not there reaches the script as nil.
	Ref<IScriptContext> script = context(
		L"function event(self)\n"
		L"  self:setNumber(9)\n"
		L"  local key = self:makeKey(9)\n"
		L"  local other = self:makeKey(4)\n"
		L"  return key:getNumber() == 9 and self:fits(key) and not self:fits(other) and self:getRemembered() == nil\n"
		L"end\n");
	Ref<Door> door = new Door();
	EXPECT_TRUE(script->executeMethod(door, L"event", 0, nullptr).getBoolean());
}

TEST_F(ScriptContextLuaTest, ScriptsSeeTheirClassChain)
{
	// The results are 0.5 from open plus 0.25 from slide, so 0.75 comes back. The call to wave
	// stands second in the return list: it runs, but its result is dropped, and only the name the
	// handler recorded shows that it was reached.
	Ref<IScriptContext> script = context(
		L"function event(self)\n"
		L"  self:open(0.5)\n"
		L"  local slid = self:slide(0.25)\n"
		L"  return slid, self:wave(1, 2, 3)\n"
		L"end\n"
		L"function keyEvent(key) return key:undefinedName(1) == nil end\n");
	Ref<SlidingDoor> sliding = new SlidingDoor();
	// The sliding door's own method, the door's method through the chain, and the door's handler for
	// a name neither lists.
	EXPECT_EQ(0.75f, script->executeMethod(sliding, L"event", 0, nullptr).getFloat());
	EXPECT_EQ(L"wave", sliding->getLastUnknown());

	LogCapture errors;
	Ref<Key> key = new Key();
	const Any argv[] = { Any(key.ptr()) };
	// The key's class does not know this name either, but here the call gives nil without an error
	// in the log.
	EXPECT_TRUE(script->executeFunction(L"keyEvent", 1, argv).getBoolean());
	EXPECT_TRUE(errors.lines().empty());
}

TEST_F(ScriptContextLuaTest, ClassesWithConstructorsArePublishedByTheLastPieceOfTheirName)
{
	// The extra results of make never reach native code, as only the first is returned. That is
	// why the absence of the other two classes is checked again below through a global.
	Ref<IScriptContext> script = context(
		L"function make() local d = Door:new('made') return d:getName(), Key == nil, SlidingDoor == nil end\n"
		L"function makePlain() return Door:new() end\n"
		L"function makeBad() return Door:new(1, 2, 3), Door.new(5) end\n");
	EXPECT_EQ(L"made", script->executeFunction(L"make", 0, nullptr).getWideString());
	EXPECT_TRUE(script->executeScript(L"noKey = Key == nil and SlidingDoor == nil", false, nullptr));
	EXPECT_TRUE(script->getGlobal(L"noKey").getBoolean());
	EXPECT_TRUE(checkedCast<Door>(script->executeFunction(L"makePlain", 0, nullptr).getObject()));
	// No constructor takes these three arguments, so the first result is nil and arrives as void.
	// In the second call the number 5 stands where the class belongs; that call is only run, since
	// its result is not handed back.
	EXPECT_TRUE(script->executeFunction(L"makeBad", 0, nullptr).isVoid());
}

TEST_F(ScriptContextLuaTest, TheCollectorReleasesTheReferencesScriptsHold)
{
	// Counted before the test makes its own door, so that door is already one above this number in
	// the checks below.
	const int32_t alive = Door::getAliveCount();
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	// Read after the argument array is built, so whatever the array holds belongs to the baseline
	// and later differences come from the script alone.
	const int32_t references = door->getReferenceCount();
	{
		Ref<IScriptContext> script = context(L"kept = {} function keep(d) kept[#kept + 1] = d end function drop() kept = {} collectgarbage() collectgarbage() end");
		for (int i = 0; i < 10; ++i)
			script->executeFunction(L"keep", 1, argv);
		// The same door crosses ten times, and each crossing makes a table with its own reference,
		// hence ten more and not one. Dropping the tables changes nothing until the collector has
		// run.
		EXPECT_EQ(references + 10, door->getReferenceCount());
		script->executeFunction(L"drop", 0, nullptr);
		EXPECT_EQ(references, door->getReferenceCount());

		// Doors made by scripts live while the script holds them.
		ASSERT_TRUE(script->executeScript(L"made = Door:new('m') other = Door:new()", false, nullptr));
		// The native door plus the two made by the script give three. Clearing one of them and
		// collecting leaves two.
		EXPECT_EQ(alive + 3, Door::getAliveCount());
		ASSERT_TRUE(script->executeScript(L"other = nil collectgarbage() collectgarbage()", false, nullptr));
		EXPECT_EQ(alive + 2, Door::getAliveCount());

		// These references are left in place on purpose, so that the end of the block, and not the
		// collector call, has to give them back.
		for (int i = 0; i < 5; ++i)
			script->executeFunction(L"keep", 1, argv);
		EXPECT_EQ(references + 5, door->getReferenceCount());
	}
	// Closing the state releases what it still held.
	EXPECT_EQ(references, door->getReferenceCount());
	EXPECT_EQ(alive + 1, Door::getAliveCount());
}

TEST_F(ScriptContextLuaTest, AWrongTypeCallReturnsNilWithAWarning)
{
	// The method is taken from the door's metatable and called on values that are no door: a key,
	// an empty table, a number, a table with a number under -2, and an empty table that carries
	// the door's metatable. Each must give nil rather than raise an error, since an error would
	// end the event before its return.
	Ref<IScriptContext> script = context(
		L"function event(door, key)\n"
		L"  local Door = getmetatable(door)\n"
		L"  return Door.getKnocks(key) == nil and Door.getKnocks({}) == nil and Door.getKnocks(5) == nil\n"
		L"     and Door.getKnocks({ [-2] = 5 }) == nil and Door.getKnocks(setmetatable({}, Door)) == nil\n"
		L"     and door:fits(door) == false and door:getKnocks() == 0\n"
		L"end\n");
	Ref<Door> door = new Door();
	Ref<Key> key = new Key();
	LogCapture warnings(log::warning);
	const Any argv[] = { Any(door.ptr()), Any(key.ptr()) };
	EXPECT_TRUE(script->executeFunction(L"event", 2, argv).getBoolean());
	const std::vector<std::wstring> lines = warnings.lines();
	// Only real objects of the wrong type are named in a warning: the key used as self, and the
	// door passed where a key belongs. The other four bad selves give nil silently. In the second
	// case the call still goes ahead, with nil for the argument.
	ASSERT_EQ(2u, lines.size());
	EXPECT_EQ(L"Script call \"getKnocks\" failed; object of type \"test.script.Key\" is not a \"test.script.Door\"", lines[0]);
	EXPECT_EQ(L"Script argument passed as nil; object of type \"test.script.Door\" is not a \"test.script.Key\"", lines[1]);
}

TEST_F(ScriptContextLuaTest, ArgumentsBeyondSixteenAreDroppedWithAWarning)
{
	// The two surplus arguments are 100 each, so a result of 16 proves that they were left out;
	// adding them would give 216. Self does not count towards the limit, as the first function
	// passes sixteen values besides it without a warning.
	Ref<IScriptContext> script = context(
		L"function sixteen(d) return d:sum16(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1) end\n"
		L"function eighteen(d) return d:sum16(1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 100, 100) end\n");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	LogCapture warnings(log::warning);
	EXPECT_EQ(16.0f, script->executeFunction(L"sixteen", 1, argv).getFloat());
	EXPECT_TRUE(warnings.lines().empty());
	EXPECT_EQ(16.0f, script->executeFunction(L"eighteen", 1, argv).getFloat());
	ASSERT_EQ(1u, warnings.lines().size());
	EXPECT_EQ(L"Script call \"sum16\" takes at most 16 arguments; 2 ignored", warnings.lines()[0]);
}

TEST_F(ScriptContextLuaTest, IntegerParametersTakeNumbersAndNumericText)
{
	// Fractions are cut towards zero, for text as for numbers: 3 + 1 + 1 + 0 = 5. Rounding down
	// would turn -0.5 into -1 and give 4, and rounding to the nearest would give 2 for each 1.9.
	Ref<IScriptContext> script = context(L"function event(d) d:knock('3') d:knock(1.9) d:knock('1.9') d:knock(-0.5) end");
	Ref<Door> door = new Door();
	const Any argv[] = { Any(door.ptr()) };
	script->executeFunction(L"event", 1, argv);
	EXPECT_EQ(5, door->getKnocks());
}

TEST_F(ScriptContextLuaTest, ScriptsCallEachOtherThroughNativeObjects)
{
	Ref<Actor> first = new Actor();
	Ref<Actor> second = new Actor();
	// The call goes from the first context to the second and back into the first, whose ask is
	// still waiting: double(20) gives 40, and ask adds 1 to make 41. A state must therefore accept
	// a new call while one is in progress.
	first->setContext(context(L"function ask(self, other) return other:answer(self, 20) + 1 end"));
	second->setContext(context(L"function answer(self, asker, n) return asker:double(n) end"));
	// Loaded on its own, after ask; scripts run in one context share its globals, so the two
	// functions stand side by side.
	ASSERT_TRUE(first->getContext()->executeScript(L"function double(self, n) return n * 2 end", false, nullptr));
	const Any argv[] = { Any(second.ptr()) };
	EXPECT_EQ(41.0f, first->getContext()->executeMethod(first, L"ask", 1, argv).getFloat());

	// An error deep inside is reported where it happens; the outer script goes on with nil.
	ASSERT_TRUE(second->getContext()->executeScript(L"function answer(self, asker, n) error('deep') end", false, nullptr));
	ASSERT_TRUE(first->getContext()->executeScript(L"function ask(self, other) return other:answer(self, 1) == nil end", false, nullptr));
	LogCapture errors;
	EXPECT_TRUE(first->getContext()->executeMethod(first, L"ask", 1, argv).getBoolean());
	// Exactly one line: the inner context reports the error, and the outer one sees a plain nil
	// and has nothing to report.
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_NE(std::wstring::npos, errors.lines()[0].find(L"deep"));
	// Each context holds the actors its script was handed, and each actor its context.
	first->dropContext();
	second->dropContext();
}

TEST_F(ScriptContextLuaTest, EndlessRecursionThroughNativeCodeStopsAtTheNestingLimit)
{
	Ref<Actor> actor = new Actor();
	// The counter goes up before the nested call, so it counts the calls that really started. The
	// refused call gives nil, each level then returns normally, and the outermost one reads the
	// final count, which equals the limit.
	actor->setContext(context(L"depth = 0 function ping(self) depth = depth + 1 self:ping() return depth end"));
	LogCapture errors;
	EXPECT_EQ(float(ScriptContextLua::MaxNesting), actor->getContext()->executeMethod(actor, L"ping", 0, nullptr).getFloat());
	// The refusal is reported once, at the deepest level, and not again by each level on the way
	// out.
	ASSERT_EQ(1u, errors.lines().size());
	EXPECT_EQ(L"Script call failed; calls nested deeper than 64", unnamed(errors.lines()[0]));
	// The nesting count is back to zero: the next call runs.
	EXPECT_TRUE(actor->getContext()->executeScript(L"function ping() return 'again' end", false, nullptr));
	EXPECT_EQ(L"again", actor->getContext()->executeMethod(actor, L"ping", 0, nullptr).getWideString());
	// The actor crossed into its own context as self, so the two may still hold each other;
	// dropping the context breaks that loop.
	actor->dropContext();
}

TEST_F(ScriptContextLuaTest, AContextDroppedByItsOwnScriptLivesUntilTheCallReturns)
{
	Ref<Actor> actor = new Actor();
	actor->setContext(context(L"function event(self) self:dropContext() collectgarbage() return 'finished' end"));
	// A plain pointer, because a Ref held here would keep the context alive and the test would
	// prove nothing. It must not be used once the call below has returned.
	IScriptContext* script = actor->getContext();
	EXPECT_EQ(L"finished", script->executeMethod(actor, L"event", 0, nullptr).getWideString());
	EXPECT_EQ(nullptr, actor->getContext());
}

TEST_F(ScriptContextLuaTest, AContextReleasedByTheCollectorLivesUntilTheCallReturns)
{
	// The script holds the only reference to the actor, and the actor the only one to the script.
	Ref<Actor> actor = new Actor();
	actor->setContext(context(L"function hold(self) held = self end function drop() held = nil collectgarbage() collectgarbage() return 'dropped' end"));
	IScriptContext* script = actor->getContext();
	// Stores self in a global, so the script's table now holds a reference to the actor.
	script->executeMethod(actor, L"hold", 0, nullptr);
	// From here the table in the script is what keeps the actor alive. Clearing it in drop and
	// collecting releases the actor, and with it the context, while drop is still running; its
	// result must nevertheless arrive.
	actor = nullptr;
	EXPECT_EQ(L"dropped", script->executeFunction(L"drop", 0, nullptr).getWideString());
}

TEST(ScriptManagerLuaTest, FindsTheNearestRegisteredClass)
{
	Ref<ScriptManagerLua> empty = new ScriptManagerLua();
	// With no class registered there is nothing to fall back on, so the lookup gives null;
	// otherwise even an unrelated type gets an answer, as the last row below shows.
	EXPECT_EQ(nullptr, empty->findScriptClass(Door::getClassTypeInfo()).ptr());

	Ref<ScriptManagerLua> manager = makeManager();
	const struct { const TypeInfo& type; const TypeInfo& expected; } cases[] = {
		{ Door::getClassTypeInfo(), Door::getClassTypeInfo() },
		{ SlidingDoor::getClassTypeInfo(), SlidingDoor::getClassTypeInfo() },
		// One step up to the door beats any unrelated class.
		{ SecretDoor::getClassTypeInfo(), Door::getClassTypeInfo() },
		{ Key::getClassTypeInfo(), Key::getClassTypeInfo() },
		// Nothing related: the shortest chains, the first registered on a tie (Door and Key both
		// have one base; the door came first).
		{ Object::getClassTypeInfo(), Door::getClassTypeInfo() },
	};
	for (const auto& c : cases)
	{
		Ref<IScriptClass> found = manager->findScriptClass(c.type);
		ASSERT_TRUE(found) << c.type.getName();
		// Type descriptions are compared by address: it has to be the very same one, not one with
		// an equal name.
		EXPECT_EQ(&c.expected, &found->getExportType()) << c.type.getName();
	}
}

TEST(ScriptManagerLuaTest, ContextsKnowOnlyTheClassesRegisteredBeforeThem)
{
	Ref<ScriptManagerLua> manager = new ScriptManagerLua();
	// Made before the class is registered, so it must not learn of it later. Registration has to
	// come first for a context that needs the class.
	Ref<IScriptContext> before = manager->createContext();
	manager->registerClass(makeDoorClass());
	Ref<IScriptContext> after = manager->createContext();
	ASSERT_TRUE(before && after);
	EXPECT_TRUE(before->executeScript(L"known = Door ~= nil", false, nullptr));
	EXPECT_TRUE(after->executeScript(L"known = Door ~= nil", false, nullptr));
	EXPECT_FALSE(before->getGlobal(L"known").getBoolean());
	EXPECT_TRUE(after->getGlobal(L"known").getBoolean());

	// Each context has its own state.
	after->setGlobal(L"mine", Any(1.0f));
	// Both contexts come from one manager, yet a global set in one stays unset in the other.
	EXPECT_TRUE(before->getGlobal(L"mine").isVoid());
}

TEST(ScriptManagerLuaTest, IsMadeByTypeName)
{
	// The concrete class is named only as text here, and what comes back is used through the
	// interface. The check on the context's type at the end shows that it was the Lua
	// implementation that got created.
	Ref<IScriptManager> manager = checkedCast<IScriptManager>(TypeInfo::createInstanceByName(L"korvane.script.ScriptManagerLua"));
	ASSERT_TRUE(manager);
	Ref<IScriptContext> context = manager->createContext();
	ASSERT_TRUE(context);
	EXPECT_EQ(&ScriptContextLua::getClassTypeInfo(), &context->getTypeInfo());
}

}
