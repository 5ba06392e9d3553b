#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <gtest/gtest.h>
#include <lua.hpp>
#include "Common/BuildKind.h"
#include "Common/LogCapture.h"
#include "Script/AutoScriptClass.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/Lua/ScriptMemory.h"
#include "Script/Lua/StateCloser.h"
#include "Script/Lua/StateHeap.h"
#include "Script/ScriptLog.h"
#include "ScriptTestClasses.h"

namespace korvane::script::test
{
namespace
{

using korvane::test::LogCapture;
using korvane::test::withinBound;

//! Says on which thread it ends: where what a script held of the engine is let go of.
class Witness : public Object
{
	KORVANE_RTTI_CLASS;

public:
	~Witness() override
	{
		std::lock_guard<std::mutex> lock(s_lock);
		s_endedOn.push_back(std::this_thread::get_id());
	}

	static std::vector<std::thread::id> endedOn()
	{
		std::lock_guard<std::mutex> lock(s_lock);
		return s_endedOn;
	}

	//! Forgets the witnesses of the tests before: a test repeated in one process counts its own.
	static void forget()
	{
		std::lock_guard<std::mutex> lock(s_lock);
		s_endedOn.clear();
	}

private:
	static std::mutex s_lock;
	static std::vector<std::thread::id> s_endedOn;
};

std::mutex Witness::s_lock;
std::vector<std::thread::id> Witness::s_endedOn;

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.script.Witness", Witness, Object)

namespace
{

constexpr size_t Megabyte = size_t(1) << 20;

//! The limit of all the states of the tests' managers: one state near its own limit and a little more.
constexpr size_t SharedLimit = 100 * Megabyte;

/*! The limit of all for the states that fill it with text: small enough that each call filling it
 * ends well within a call's time limit in a sanitizer build, whose copies of text take the longest.
 */
constexpr size_t HoardLimit = 25 * Megabyte;

const wchar_t* const SharedLimitSpent = L"not enough memory; memory limit of 25 MB for all scripts reached";

/*! Strings of a megabyte each, each of its own length (a string as long as the state's limit would
 * be made twice over: the text, then the string).
 */
const std::wstring KeepMegabytes =
	L"local function megabytes(count, c) local t = {} for i = 1, count do t[i] = string.rep(c, 1048576 - 64 - i) end return t end\n";

//! A state holding most of the limit of all, 15 MB.
const std::wstring Hoarder = KeepMegabytes + L"kept = megabytes(15, 'x')\nfunction drop() kept = nil collectgarbage() end";

//! Takes 11 MB when asked: more than the limit of all leaves beside a hoarder. What a refused call made is garbage.
const std::wstring Grabber = KeepMegabytes + L"function grab() n = 1 kept = megabytes(11, 'y') return #kept end";

//! What a state holds, counted by its heap, as a context's allocator counts it.
void* countedAllocate(void* userData, void* block, size_t oldSize, size_t newSize)
{
	auto* heap = static_cast<StateHeap*>(userData);
	const size_t held = block ? oldSize : 0;
	if (newSize == 0)
	{
		std::free(block);
		heap->shrink(held);
		return nullptr;
	}
	void* resized = std::realloc(block, newSize);
	if (resized && newSize > held)
		heap->grow(newSize - held);
	else if (resized)
		heap->shrink(held - newSize);
	return resized;
}

//! A state holding `tables` small tables in its registry, counted in the memory.
std::pair<lua_State*, std::unique_ptr<StateHeap>> fullState(ScriptMemory& memory, int32_t tables)
{
	auto heap = std::make_unique<StateHeap>(memory, ScriptContextLua::MemoryLimit, nullptr);
	lua_State* state = lua_newstate(&countedAllocate, heap.get());
	lua_createtable(state, tables, 0);
	for (int32_t i = 1; i <= tables; ++i)
	{
		lua_createtable(state, 0, 0);
		lua_rawseti(state, -2, i);
	}
	luaL_ref(state, LUA_REGISTRYINDEX);
	return { state, std::move(heap) };
}

class ScriptMemoryTest : public ScriptTestBase
{
protected:
	void SetUp() override
	{
		ScriptTestBase::SetUp();
		Witness::forget();
		limitAllTo(SharedLimit);
	}

	//! A manager of its own for the test, whose states together may hold `limit`.
	void limitAllTo(size_t limit)
	{
		manager = new ScriptManagerLua(limit);
		manager->registerClass(makeDoorClass());
		Ref<AutoScriptClass<Witness>> witness = new AutoScriptClass<Witness>();
		manager->registerClass(witness);
	}

	//! A grabber's call refused by the limit of all, with its one stop line.
	static void expectRefused(IScriptContext* grabber)
	{
		LogCapture errors;
		EXPECT_TRUE(grabber->executeFunction(L"grab", 0, nullptr).isVoid());
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_EQ(L"LUA PANIC; Unrecoverable error \"" + std::wstring(SharedLimitSpent) + L"\"", unnamed(lines[0]));
		EXPECT_NE(unnamed(lines[0]), lines[0]) << "the line names its script";
	}
};

// Once the states together hold the limit of all, each state that asks for more is refused as by
// its own limit: its call stops with one line, a top level fails, a state that asks for less than
// is left still gets it, and a refusal counts as a stop, three of which switch the script off.
TEST_F(ScriptMemoryTest, StatesPastTheLimitOfAllAreRefusedAsByTheirOwn)
{
	limitAllTo(HoardLimit);
	Ref<IScriptContext> hoarder = context(Hoarder);
	EXPECT_GE(manager->getMemoryUsed(), 14 * Megabyte);
	Ref<IScriptContext> second = context(Grabber);
	Ref<IScriptContext> third = context(Grabber);
	expectRefused(second);
	expectRefused(third);

	Ref<IScriptContext> small = context(KeepMegabytes + L"function take() return #megabytes(5, 'z') end");
	EXPECT_EQ(5, small->executeFunction(L"take", 0, nullptr).getInteger());

	{
		LogCapture errors;
		Ref<IScriptContext> top = manager->createContext();
		EXPECT_FALSE(top->executeScript(KeepMegabytes + L"kept = megabytes(11, 'w')", false, nullptr));
		const std::vector<std::wstring> lines = errors.lines();
		ASSERT_EQ(1u, lines.size());
		EXPECT_EQ(L"Run script failed; memory limit of 25 MB for all scripts reached", unnamed(lines[0]));
	}

	expectRefused(second);
	LogCapture errors;
	EXPECT_TRUE(second->executeFunction(L"grab", 0, nullptr).isVoid());
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_EQ(2u, lines.size());
	EXPECT_EQ(L"Script switched off; stopped by its limits 3 times", unnamed(lines[1]));
}

// What one state gives back, by letting go of its own memory or by being closed, another may take.
TEST_F(ScriptMemoryTest, MemoryGivenBackLetsOtherStatesAllocateAgain)
{
	limitAllTo(HoardLimit);
	Ref<IScriptContext> hoarder = context(Hoarder);
	Ref<IScriptContext> grabber = context(Grabber);
	expectRefused(grabber);
	hoarder->executeFunction(L"drop", 0, nullptr);
	EXPECT_EQ(11, grabber->executeFunction(L"grab", 0, nullptr).getInteger());

	// The grabber now holds most; a hoarder made anew is refused, then let go of: its state is closed
	// elsewhere, and a growth that only its closing keeps from fitting waits for it.
	LogCapture errors;
	Ref<IScriptContext> refused = manager->createContext();
	EXPECT_FALSE(refused->executeScript(Hoarder, false, nullptr));
	EXPECT_EQ(1u, errors.lines().size());
	refused = nullptr;
	grabber = nullptr;
	Ref<IScriptContext> again = manager->createContext();
	EXPECT_TRUE(again->executeScript(Hoarder, false, nullptr));
	EXPECT_EQ(1u, errors.lines().size());
	manager->finishClosing();
	EXPECT_GE(manager->getMemoryUsed(), 14 * Megabyte);
	EXPECT_LT(manager->getMemoryUsed(), 17 * Megabyte);
}

// The end of a context lets go of the native objects its state holds on the thread that ends it,
// takes that thread little time however full the state is, and leaves the state to be closed
// elsewhere, counted until it is.
TEST_F(ScriptMemoryTest, AStateLetGoOfIsClosedOffTheThreadOnceItsObjectsAreLetGoOfThere)
{
	constexpr int32_t Witnesses = 100;
	// What closing such a state here takes.
	double closing = 0.0;
	{
		ScriptMemory memory(SharedLimit);
		auto [state, heap] = fullState(memory, 800000);
		const double start = threadSeconds();
		lua_close(state);
		closing = threadSeconds() - start;
	}

	Ref<IScriptContext> full = context(
		L"kept = {} for i = 1, 800000 do kept[i] = {} end\n"
		L"witnesses = {}\n"
		L"function keep(witness) witnesses[#witnesses + 1] = witness end\n");
	for (int32_t i = 0; i < Witnesses; ++i)
	{
		Ref<Witness> witness = new Witness();
		const Any argv[] = { Any(witness.ptr()) };
		full->executeFunction(L"keep", 1, argv);
	}
	ASSERT_TRUE(Witness::endedOn().empty());
	const size_t held = manager->getMemoryUsed();
	EXPECT_GT(held, 40 * Megabyte);

	const double start = threadSeconds();
	full = nullptr;
	const double spent = threadSeconds() - start;
	RecordProperty("drop_us", int(spent * 1e6));
	RecordProperty("closing_us", int(closing * 1e6));
	// Closing it takes tens of milliseconds; letting go of a hundred objects and handing the state
	// over, a fraction of one.
	EXPECT_TRUE(withinBound(spent, closing / 3.0));
	const std::vector<std::thread::id> endedOn = Witness::endedOn();
	ASSERT_EQ(size_t(Witnesses), endedOn.size());
	for (const std::thread::id& thread : endedOn)
	{
		EXPECT_EQ(std::this_thread::get_id(), thread);
	}

	manager->finishClosing();
	EXPECT_EQ(0u, manager->getMemoryUsed());

	// A state that holds little is closed at once.
	Ref<IScriptContext> small = context(L"x = 1");
	EXPECT_GT(manager->getMemoryUsed(), 0u);
	small = nullptr;
	EXPECT_EQ(0u, manager->getMemoryUsed());
}

// The closer closes what it is handed in order, and its end closes every state still waiting
// before it ends its thread.
TEST(StateCloserTest, EveryStateHandedOverIsClosedAtTheLatestByTheCloserEnd)
{
	constexpr int32_t States = 6;
	ScriptMemory memory(SharedLimit * 4);
	{
		StateCloser closer;
		auto [first, firstHeap] = fullState(memory, 200000);
		closer.close(first, std::move(firstHeap));
		closer.finish();
		EXPECT_EQ(1u, closer.closed());
		EXPECT_EQ(0u, memory.used());

		// Made first and handed over together, so that most still wait as the closer ends.
		std::vector<std::pair<lua_State*, std::unique_ptr<StateHeap>>> states;
		for (int32_t i = 0; i < States; ++i)
			states.push_back(fullState(memory, 200000));
		for (auto& [state, heap] : states)
			closer.close(state, std::move(heap));
	}
	EXPECT_EQ(0u, memory.used());
}

// A growth that only states still closing keep from fitting waits for them; one that would not fit
// even then is refused at once.
TEST(StateCloserTest, AGrowthWaitsForTheStatesClosingOnlyWhenTheirRoomWouldDo)
{
	ScriptMemory memory(64 * Megabyte);
	auto [state, heap] = fullState(memory, 500000);
	const size_t held = memory.used();
	ASSERT_GT(held, 32 * Megabyte);
	EXPECT_FALSE(memory.take(64 * Megabyte, true));
	EXPECT_FALSE(memory.take(64 * Megabyte - held + Megabyte, false));
	memory.close(state, std::move(heap));
	EXPECT_TRUE(memory.take(64 * Megabyte - held + Megabyte, true));
	EXPECT_FALSE(memory.take(64 * Megabyte, true));
	memory.give(64 * Megabyte - held + Megabyte);
	memory.finishClosing();
	EXPECT_EQ(0u, memory.used());
}

}

}
