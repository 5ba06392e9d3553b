/*
 * Generates random Lua event scripts, runs them against bound native objects, and checks that
 * nothing is left behind. The generator joins fragments from fixed lists into source that must
 * load but may fail while running. Each script gets a new context and is called with proper
 * objects first, then twice with random values. The checks come at the end: reference counts, free
 * pool holders and living doors must be back at the numbers read at the start, so everything that
 * holds a reference has to be gone by then.
 */
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Script/AnyRefPool.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "ScriptTestClasses.h"

using namespace korvane;
using namespace korvane::script;
using namespace korvane::script::test;
using korvane::test::LogCapture;

namespace
{

/*! Random event scripts from a small grammar: calls into the bound classes, on the right objects
 * and on wrong ones, through methods and plain functions, with nils, wrong kinds, huge numbers and
 * too many arguments, some inside pcall, with locals carrying results into later calls.
 */
class ScriptGenerator
{
public:
	// A fixed seed repeats the same scripts for one build. Another compiler or standard library
	// may give others, as neither the distribution's results nor the order of draws within one
	// expression is fixed by the language.
	explicit ScriptGenerator(uint32_t seed) : m_random(seed) {}

	// The four locals are declared before any statement, so results can pass between statements,
	// even out of the functions given to pcall. They start as nil, and reading one early is a case
	// of its own.
	std::wstring script()
	{
		std::wstring text = L"function event(door, key, slider, actor, secret)\n  local v1, v2, v3, v4\n";
		const int statements = pick(1, 12);
		for (int i = 0; i < statements; ++i)
			text += L"  " + statement() + L"\n";
		text += L"  return " + pickOf(m_locals) + L"\nend\n";
		return text;
	}

private:
	std::mt19937 m_random;

	const std::vector<std::wstring> m_locals = { L"v1", L"v2", L"v3", L"v4" };

	// Each entry is Lua source and must be a complete expression, since it is pasted in as an
	// argument or an assigned value. The entries with -2 build tables by hand around what a real
	// object's table holds there, including a key's content under the door's metatable.
	const std::vector<std::wstring> m_values = {
		L"nil", L"true", L"false", L"0", L"-1", L"1.9", L"-0.5", L"2.5e9", L"-2.5e9", L"1e308", L"-1e308", L"1/0", L"-1/0",
		L"0/0", L"2^31", L"-2^31", L"2^53", L"''", L"'abc'", L"'1.9'", L"' 7 '", L"'\\255\\254\\0x'", L"string.rep('xy', 300)",
		L"{}", L"{ [-2] = 5 }", L"{ [-2] = {} }", L"{ [-2] = rawget(door, -2) }", L"setmetatable({}, getmetatable(door))",
		L"setmetatable({ [-2] = rawget(key, -2) }, getmetatable(door))", L"door", L"key", L"slider", L"actor", L"secret",
		L"function() end", L"coroutine.create(function() end)", L"rawget(door, -2)", L"Door", L"getmetatable(key)",
		L"v1", L"v2", L"v3", L"v4",
	};

	const std::vector<std::wstring> m_receivers = {
		L"door", L"key", L"slider", L"actor", L"v1", L"v2", L"v3", L"v4", L"Door", L"getmetatable(door)", L"getmetatable(slider)",
		L"getmetatable(key)", L"(Door:new('fuzz'))",
	};

	const std::vector<std::wstring> m_methods = {
		L"open", L"isOpen", L"getOpening", L"knock", L"getKnocks", L"setLocked", L"isLocked", L"getName", L"setName", L"isSame",
		L"getSelf", L"makeKey", L"fits", L"setNumber", L"remember", L"getRemembered", L"sum16", L"width", L"slide", L"getNumber",
		L"dropContext", L"new", L"wave", L"ping", L"missing", L"__index",
	};

	int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

	// Both bounds of pick are inclusive, hence the minus one. The list must not be empty, as the
	// range would then run from 0 to -1.
	const std::wstring& pickOf(const std::vector<std::wstring>& list) { return list[size_t(pick(0, int(list.size()) - 1))]; }

	// One time in eleven the list has 15 to 20 entries, on both sides of the sixteen a native call
	// takes; otherwise it has 0 to 4. An empty result matters to callers that put a comma before
	// it.
	std::wstring arguments()
	{
		// Mostly a few, sometimes more than a native call takes.
		const int count = pick(0, 10) == 0 ? pick(15, 20) : pick(0, 4);
		std::wstring text;
		for (int i = 0; i < count; ++i)
			text += (i ? L", " : L"") + pickOf(m_values);
		return text;
	}

	std::wstring call()
	{
		const std::wstring receiver = pickOf(m_receivers);
		// One in four is a constructor call, one in four a function called with a random self,
		// such as (door).open(key, 1.9), and half are ordinary method calls.
		switch (pick(0, 3))
		{
		case 0:
			return L"Door:new(" + arguments() + L")";
		case 1:
		{
			// A function taken from the class and called with any self.
			std::wstring args = arguments();
			return L"(" + receiver + L")." + pickOf(m_methods) + L"(" + pickOf(m_values) + (args.empty() ? L"" : L", " + args) + L")";
		}
		default:
			return L"(" + receiver + L"):" + pickOf(m_methods) + L"(" + arguments() + L")";
		}
	}

	// No statement starts with a bracket, because Lua would read it as a call on the value ending
	// the line before: "v1 = v2" followed by "(door):open()" becomes v2(door):open().
	std::wstring statement()
	{
		switch (pick(0, 9))
		{
		case 0:
			return pickOf(m_locals) + L" = " + pickOf(m_values);
		case 1:
			return L"pcall(function() " + pickOf(m_locals) + L" = " + call() + L" end)";
		case 2:
			return L"collectgarbage()";
		case 3:
		{
			// Only the call itself is protected here. The function is looked up before pcall
			// starts, so indexing a nil local still raises an error that ends the event.
			const std::wstring args = arguments();
			return L"pcall(" + pickOf(m_receivers) + L"." + pickOf(m_methods) + (args.empty() ? L"" : L", " + args) + L")";
		}
		default:
			return pickOf(m_locals) + L" = " + call();
		}
	}
};

// Six of the eight draws give edge values and the other two pick a native object, so the object
// list must not be empty.
Any randomValue(std::mt19937& random, const std::vector<Any>& objects)
{
	switch (std::uniform_int_distribution<int>(0, 7)(random))
	{
	case 0:
		return Any();
	case 1:
		return Any(std::numeric_limits<float>::max());
	case 2:
		return Any(std::numeric_limits<float>::quiet_NaN());
	case 3:
		return Any(std::numeric_limits<int32_t>::min());
	case 4:
		// A lone surrogate and a character past the Basic Multilingual Plane.
		return Any(std::wstring{ wchar_t(0xD800), L'x', wchar_t(0xD83D), wchar_t(0xDE00) });
	case 5:
		return Any(std::uniform_int_distribution<int>(0, 1)(random) == 1);
	default:
		return objects[size_t(std::uniform_int_distribution<int>(0, int(objects.size()) - 1)(random))];
	}
}

}

TEST(ScriptFuzzTest, RandomScriptsCallingBoundClassesRunSafely)
{
	// Read before any object exists, so the last comparison covers the objects of this test as
	// well.
	const int32_t aliveDoors = Door::getAliveCount();
	const uint32_t freeHolders = AnyRefPool::getInstance().getFreeCount();
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<Door> door = new Door(L"front");
	Ref<Key> key = new Key(1);
	Ref<SlidingDoor> slider = new SlidingDoor();
	Ref<Actor> actor = new Actor();
	Ref<SecretDoor> secret = new SecretDoor();
	const int32_t references[] = { door->getReferenceCount(), key->getReferenceCount(), slider->getReferenceCount(), secret->getReferenceCount() };

	ScriptGenerator generator(20240611);
	std::mt19937 random(97);
	int32_t loaded = 0;
	{
		// Errors and warnings are expected in great number; the captures collect them and their
		// content is not checked.
		LogCapture errors(log::error);
		LogCapture warnings(log::warning);
		const std::vector<Any> objects = { Any(door.ptr()), Any(key.ptr()), Any(slider.ptr()), Any(actor.ptr()), Any(secret.ptr()) };
		for (int i = 0; i < 2000; ++i)
		{
			const std::wstring source = generator.script();
			Ref<IScriptContext> context = manager->createContext();
			ASSERT_TRUE(context);
			// Renewed in each pass, as the script before may have called dropContext on the actor.
			// Its two functions let a script call from its own context into another.
			actor->setContext(makeContext(manager, L"function ping(self, ...) return select('#', ...) end function wave(self, x) return x end"));
			if (!context->executeScript(source, false, nullptr))
			{
				// The grammar writes plain ASCII, so narrowing the text for the message loses
				// nothing.
				ADD_FAILURE() << "the grammar made a script that does not load:\n" << std::string(source.begin(), source.end());
				continue;
			}
			++loaded;
			context->executeFunction(L"event", uint32_t(objects.size()), objects.data());
			Any argv[6];
			for (Any& value : argv)
				value = randomValue(random, objects);
			// Self takes the door parameter here, so the random values start at key. Lua drops the
			// values beyond the five parameters.
			context->executeMethod(door, L"event", 6, argv);
			context->executeFunction(L"event", 6, argv);
			// Replaces the function that has just run with a random value and reads it back, which
			// also covers a void value and text with a lone surrogate.
			context->setGlobal(L"event", argv[0]);
			context->getGlobal(L"event");
		}
		// The last context may still hold objects, so it has to go before the counts are compared.
		actor->setContext(nullptr);
	}
	EXPECT_EQ(2000, loaded);

	// Every reference a script took went back with its context.
	EXPECT_EQ(references[0], door->getReferenceCount());
	EXPECT_EQ(references[1], key->getReferenceCount());
	EXPECT_EQ(references[2], slider->getReferenceCount());
	EXPECT_EQ(references[3], secret->getReferenceCount());
	EXPECT_EQ(freeHolders, AnyRefPool::getInstance().getFreeCount());
	// The sliding and the secret door count as doors too, so all three are released before the
	// final count.
	door = nullptr;
	slider = nullptr;
	secret = nullptr;
	EXPECT_EQ(aliveDoors, Door::getAliveCount());
}
