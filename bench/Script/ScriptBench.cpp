#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <luajit.h>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Timer/FrameBudget.h"
#include "Core/Timer/TimeLimit.h"
#include "Script/Any.h"
#include "Script/AutoScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/ScriptStopScope.h"

using namespace korvane;
using namespace korvane::script;

/*! An event with three arguments from native code into Lua and back, through a script context and
 * through the raw LuaJIT C API; the sandbox's cost on a Lua loop (JIT off, instruction hook), on
 * builtins, patterns, sorts and loads, whose loops look at the time limit; the cost of making a context.
 */
namespace bench
{

class Entity : public Object
{
	KORVANE_RTTI_CLASS;

public:
	void knock(int32_t times) { m_knocks += times; }

	int32_t getKnocks() const { return m_knocks; }

private:
	int32_t m_knocks = 0;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"bench.script.Entity", Entity, Object)

}

namespace
{

const char c_source[] =
	"function event(a, b, c) return a + b * c end\n"
	"function eventTick(self, other, time) return time end\n"
	"function spin(n) local s = 0 for i = 1, n do s = s + i % 7 end return s end\n"
	"function knockMany(self, n) for i = 1, n do self:knock(1) end end\n"
	"function patterns(n) local c = 0 for i = 1, n do\n"
	"  local k, v = string.match('speed = 12.5', '^(%w+)%s*=%s*([%d%.]+)$')\n"
	"  c = c + #k + select(2, string.gsub('the quick brown fox', '%a+', '%0!')) + string.find('a,b,c,d', ',', 1, true)\n"
	"  for w in string.gmatch('one two three', '%a+') do c = c + #w end\n"
	"end return c end\n"
	"local function same(x) return x end\n"
	"function builtins(n) local c = 0 for i = 1, n do c = c + #tostring(i) + select(2, pcall(same, 1)) end return c end\n"
	"local text = string.rep('abcdefghij', 1000)\n"
	"function scans(n) local c = 0 for i = 1, n do\n"
	"  c = c + (string.find(text, '%d') or 0) + #string.match(text, '[a-j]+') + string.find(text, 'jab', 5000, true) + #string.gsub(text, 'a', 'A')\n"
	"end return c end\n"
	"local numbers, words = {}, {}\n"
	"for k = 1, 200 do numbers[k] = (k * 7919) % 200 words[k] = 'item' .. numbers[k] end\n"
	"local function greater(a, b) return a > b end\n"
	"function sorts(n) local c = 0 for i = 1, n do\n"
	"  local t, s, u = {}, {}, {} for k = 1, 200 do t[k] = numbers[k] s[k] = words[k] u[k] = numbers[k] end\n"
	"  table.sort(t) table.sort(s) table.sort(u, greater) c = c + t[1] + #s[1] + u[1]\n"
	"end return c end\n"
	"local chunk = string.rep('local a = 1 + 2 * 3 ', 100) .. 'return a'\n"
	"function loads(n) local c = 0 for i = 1, n do c = c + load(chunk)() end return c end\n";

Ref<ScriptManagerLua> makeManager()
{
	Ref<ScriptManagerLua> manager = new ScriptManagerLua();
	Ref<AutoScriptClass<bench::Entity>> entity = new AutoScriptClass<bench::Entity>();
	entity->addMethod(L"knock", &bench::Entity::knock);
	entity->addMethod(L"getKnocks", &bench::Entity::getKnocks);
	manager->registerClass(entity);
	return manager;
}

Ref<IScriptContext> makeContext(benchmark::State& state, IScriptManager* manager)
{
	Ref<IScriptContext> context = manager->createContext();
	if (!context || !context->executeScript(std::wstring(c_source, c_source + sizeof(c_source) - 1), false, nullptr))
	{
		state.SkipWithError("no script context");
		return nullptr;
	}
	return context;
}

//! A plain state as an embedder would open it: all libraries, the JIT on, no hook.
lua_State* makeRawState(benchmark::State& state, bool jit)
{
	lua_State* L = luaL_newstate();
	if (!L)
		return nullptr;
	luaL_openlibs(L);
	if (!jit)
		luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
	if (luaL_loadbuffer(L, c_source, sizeof(c_source) - 1, "bench") != 0 || lua_pcall(L, 0, 0, 0) != 0)
	{
		state.SkipWithError("the script did not load");
		lua_close(L);
		return nullptr;
	}
	return L;
}

//! The event through the raw C API: its result, 0 when it failed.
double rawEvent(lua_State* L)
{
	lua_getglobal(L, "event");
	lua_pushnumber(L, 1.0);
	lua_pushnumber(L, 2.0);
	lua_pushnumber(L, 3.0);
	const double result = lua_pcall(L, 3, 1, 0) == 0 ? lua_tonumber(L, -1) : 0.0;
	lua_pop(L, 1);
	return result;
}

void BM_EventThroughContext(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<IScriptContext> context = makeContext(state, manager);
	if (!context)
		return;
	// The caller keeps its event names, as the game's entities do.
	static const std::wstring name = L"event";
	const Any argv[] = { Any(1.0f), Any(2.0f), Any(3.0f) };
	float sum = 0.0f;
	for (auto _ : state)
		sum += context->executeFunction(name, 3, argv).getFloat();
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventThroughContext);

void BM_EventThroughRawLuaJit(benchmark::State& state)
{
	lua_State* L = makeRawState(state, true);
	if (!L)
		return;
	double sum = 0.0;
	for (auto _ : state)
		sum += rawEvent(L);
	benchmark::DoNotOptimize(sum);
	lua_close(L);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventThroughRawLuaJit);

//! Events a benchmark times together, in one frame when it measures the calls inside one.
constexpr int32_t Batch = 1000;

/*! The thread's processor time of a batch of events, inside a frame of the game's (two seconds,
 * opened once for the batch) when `inFrame`, as the game calls, else outside one, as the loader and
 * tools call.
 */
template <typename Event>
int64_t timeOfBatch(bool inFrame, const Event& event)
{
	const int64_t start = TimeLimit::threadTime();
	{
		std::optional<FrameBudget::Frame> frame;
		if (inFrame)
			frame.emplace(2.0);
		for (int32_t i = 0; i < Batch; ++i)
			event();
	}
	return TimeLimit::threadTime() - start;
}

/*! The two above in one run, interleaved in batches so that a machine whose load changes slows
 * both alike: counters of the thread's processor time per event, and their ratio. Outside a frame
 * (0), as the loader and tools call, and inside one (1), as the game calls, sharing its script time
 * (FrameBudget).
 */
void BM_EventThroughContextAgainstRawLuaJit(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<IScriptContext> context = makeContext(state, manager);
	lua_State* L = makeRawState(state, true);
	if (!context || !L)
		return;
	static const std::wstring name = L"event";
	const Any argv[] = { Any(1.0f), Any(2.0f), Any(3.0f) };
	double sum = 0.0;
	int64_t throughContext = 0;
	int64_t raw = 0;
	for (auto _ : state)
	{
		throughContext += timeOfBatch(state.range(0) != 0, [&] { sum += context->executeFunction(name, 3, argv).getFloat(); });
		raw += timeOfBatch(false, [&] { sum += rawEvent(L); });
	}
	benchmark::DoNotOptimize(sum);
	lua_close(L);
	const double events = double(state.iterations()) * Batch;
	state.counters["context_ns"] = benchmark::Counter(double(throughContext) / events);
	state.counters["raw_ns"] = benchmark::Counter(double(raw) / events);
	state.counters["ratio"] = benchmark::Counter(raw > 0 ? double(throughContext) / double(raw) : 0.0);
}
BENCHMARK(BM_EventThroughContextAgainstRawLuaJit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/*! An entity's event that calls a native method eight times, as a tick that moves and asks things:
 * every such call makes a full look at its limits (the eighth native call looks), where the event
 * above, too short, seldom does. Outside a frame (0) and inside one of the game's two seconds
 * (1), opened for each batch: a counter of the thread's processor time per event.
 */
void BM_EventThatLooksThroughContext(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<IScriptContext> context = makeContext(state, manager);
	if (!context)
		return;
	static const std::wstring name = L"knockMany";
	Ref<bench::Entity> self = new bench::Entity();
	const Any argv[] = { Any(int32_t(8)) };
	int64_t spent = 0;
	for (auto _ : state)
		spent += timeOfBatch(state.range(0) != 0, [&] { context->executeMethod(self, name, 1, argv); });
	benchmark::DoNotOptimize(self->getKnocks());
	state.counters["event_ns"] = benchmark::Counter(double(spent) / (double(state.iterations()) * Batch));
}
BENCHMARK(BM_EventThatLooksThroughContext)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

//! An entity event as the game fires it: self and another object as instance tables, and a time.
void BM_EntityEventThroughContext(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<IScriptContext> context = makeContext(state, manager);
	if (!context)
		return;
	Ref<bench::Entity> self = new bench::Entity();
	Ref<bench::Entity> other = new bench::Entity();
	const Any argv[] = { Any(other.ptr()), Any(0.016f) };
	static const std::wstring name = L"eventTick";
	float sum = 0.0f;
	for (auto _ : state)
		sum += context->executeMethod(self, name, 2, argv).getFloat();
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EntityEventThroughContext);

int releaseBox(lua_State* L)
{
	if (Object* object = *static_cast<Object**>(lua_touserdata(L, 1)))
		object->release();
	return 0;
}

//! The same event by hand: each object a new table with a class metatable and a userdata that holds a reference.
void pushRawObject(lua_State* L, Object* object, int classRef, int boxMetatableRef)
{
	lua_createtable(L, 0, 1);
	lua_rawgeti(L, LUA_REGISTRYINDEX, classRef);
	lua_setmetatable(L, -2);
	auto** box = static_cast<Object**>(lua_newuserdata(L, sizeof(Object*)));
	lua_rawgeti(L, LUA_REGISTRYINDEX, boxMetatableRef);
	lua_setmetatable(L, -2);
	object->addReference();
	*box = object;
	lua_rawseti(L, -2, -2);
}

void BM_EntityEventThroughRawLuaJit(benchmark::State& state)
{
	lua_State* L = makeRawState(state, true);
	if (!L)
		return;
	lua_newtable(L);
	const int classRef = luaL_ref(L, LUA_REGISTRYINDEX);
	lua_newtable(L);
	lua_pushcfunction(L, &releaseBox);
	lua_setfield(L, -2, "__gc");
	const int boxMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);
	Ref<bench::Entity> self = new bench::Entity();
	Ref<bench::Entity> other = new bench::Entity();
	double sum = 0.0;
	for (auto _ : state)
	{
		lua_getglobal(L, "eventTick");
		pushRawObject(L, self, classRef, boxMetatableRef);
		pushRawObject(L, other, classRef, boxMetatableRef);
		lua_pushnumber(L, 0.016);
		if (lua_pcall(L, 3, 1, 0) == 0)
			sum += lua_tonumber(L, -1);
		lua_pop(L, 1);
	}
	benchmark::DoNotOptimize(sum);
	lua_close(L);
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EntityEventThroughRawLuaJit);

//! Calls the function in a sandbox context, after the set-up script when there is one.
void sandboxLoop(benchmark::State& state, const std::wstring& name, const wchar_t* setUp = nullptr)
{
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<IScriptContext> context = makeContext(state, manager);
	if (!context)
		return;
	if (setUp && !context->executeScript(setUp, false, nullptr))
	{
		state.SkipWithError("the set-up script failed");
		return;
	}
	const Any argv[] = { Any(int32_t(state.range(0))) };
	float sum = 0.0f;
	for (auto _ : state)
		sum += context->executeFunction(name, 1, argv).getFloat();
	benchmark::DoNotOptimize(sum);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoopInSandbox(benchmark::State& state)
{
	sandboxLoop(state, L"spin");
}
BENCHMARK(BM_LoopInSandbox)->Arg(10000);

//! The same loop in a state that holds a string of 2 MB, for which the hook comes more often.
void BM_LoopInSandboxHoldingALongString(benchmark::State& state)
{
	sandboxLoop(state, L"spin", L"long = string.rep('x', 2^21)");
}
BENCHMARK(BM_LoopInSandboxHoldingALongString)->Arg(10000);

//! Holding a table of 100,000 numbers, whose array part is a block of a megabyte.
void BM_LoopInSandboxHoldingALongTable(benchmark::State& state)
{
	sandboxLoop(state, L"spin", L"long = {} for i = 1, 100000 do long[i] = i end");
}
BENCHMARK(BM_LoopInSandboxHoldingALongTable)->Arg(10000);

//! Holding a string of 12 MB.
void BM_LoopInSandboxHoldingAVeryLongString(benchmark::State& state)
{
	sandboxLoop(state, L"spin", L"long = string.rep('x', 12e6)");
}
BENCHMARK(BM_LoopInSandboxHoldingAVeryLongString)->Arg(10000);

/*! The loop in a state holding a string of 2 MB against the same loop in one without, interleaved
 * in one run: counters of the thread's processor time per call, and their ratio.
 */
void BM_LoopHoldingALongStringAgainstWithout(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<IScriptContext> plain = makeContext(state, manager);
	Ref<IScriptContext> holding = makeContext(state, manager);
	if (!plain || !holding || !holding->executeScript(L"long = string.rep('x', 2^21)", false, nullptr))
		return;
	static const std::wstring name = L"spin";
	const Any argv[] = { Any(int32_t(10000)) };
	constexpr int32_t Batch = 10;
	float sum = 0.0f;
	int64_t withString = 0;
	int64_t without = 0;
	for (auto _ : state)
	{
		const int64_t start = TimeLimit::threadTime();
		for (int32_t i = 0; i < Batch; ++i)
			sum += holding->executeFunction(name, 1, argv).getFloat();
		const int64_t middle = TimeLimit::threadTime();
		for (int32_t i = 0; i < Batch; ++i)
			sum += plain->executeFunction(name, 1, argv).getFloat();
		withString += middle - start;
		without += TimeLimit::threadTime() - middle;
	}
	benchmark::DoNotOptimize(sum);
	const double calls = double(state.iterations()) * Batch;
	state.counters["holding_us"] = benchmark::Counter(double(withString) / calls * 1e-3);
	state.counters["plain_us"] = benchmark::Counter(double(without) / calls * 1e-3);
	state.counters["ratio"] = benchmark::Counter(without > 0 ? double(withString) / double(without) : 0.0);
}
BENCHMARK(BM_LoopHoldingALongStringAgainstWithout)->Unit(benchmark::kMillisecond);

/*! How late, in the thread's processor time, a loop of VM comparisons of two strings of 12 MB (one
 * memcmp each, which no look interrupts) is stopped after its limit: that of a frame's script time
 * (FrameBudget) of 50 ms, and a call's own of 2 seconds outside a frame. Counters in milliseconds:
 * the mean and the most of the iterations.
 */
void stopLateness(benchmark::State& state, double frameSeconds)
{
	static const std::wstring source = L"a = string.rep('a', 12e6) .. 'b' b = string.rep('a', 12e6) .. 'c'\n"
									   L"function compare() while true do local x = a < b end end";
	Ref<ScriptManagerLua> manager = makeManager();
	const double limit = frameSeconds > 0.0 ? frameSeconds : double(CallLimits::TimeLimit);
	double late = 0.0;
	double latest = 0.0;
	for (auto _ : state)
	{
		// A stop counts against its context: each iteration has one of its own.
		Ref<IScriptContext> context = manager->createContext();
		if (!context || !context->executeScript(source, false, nullptr))
		{
			state.SkipWithError("no script context");
			return;
		}
		const double start = double(TimeLimit::threadTime()) * 1e-9;
		if (frameSeconds > 0.0)
		{
			const FrameBudget::Frame frame(frameSeconds);
			context->executeFunction(L"compare", 0, nullptr);
		}
		else
			context->executeFunction(L"compare", 0, nullptr);
		const double over = double(TimeLimit::threadTime()) * 1e-9 - start - limit;
		late += over;
		latest = std::max(latest, over);
	}
	state.counters["late_ms"] = benchmark::Counter(late * 1e3 / double(state.iterations()));
	state.counters["latest_ms"] = benchmark::Counter(latest * 1e3);
}

void BM_StopLatenessOfLongComparisonsInAFrame(benchmark::State& state)
{
	stopLateness(state, 0.05);
}
BENCHMARK(BM_StopLatenessOfLongComparisonsInAFrame)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_StopLatenessOfLongComparisons(benchmark::State& state)
{
	stopLateness(state, 0.0);
}
BENCHMARK(BM_StopLatenessOfLongComparisons)->Iterations(3)->Unit(benchmark::kMillisecond);

/*! Frames of the game's budget of 2 s of script time, with its turns, in which `entities` entities
 * run `kinds` different stored scripts (the first ones in two copies when there are more entities
 * than kinds, one each when there are as many), each comparing strings of a megabyte for ever on
 * every tick, as flowers whose tick loops: the frames spent until every script is switched off, the
 * processor time of the frames until then, and the longest of the 50 frames after. Counters in
 * frames, seconds and milliseconds.
 */
void BM_FramesOfTicksLoopingForEver(benchmark::State& state)
{
	static const std::wstring source = L"local a, b = string.rep('a', 2^20) .. 'b', string.rep('a', 2^20) .. 'c'\n"
									   L"function eventTick() while true do local x = a < b end end";
	constexpr double Budget = 2.0;
	const int32_t entities = int32_t(state.range(0));
	const int32_t kinds = int32_t(state.range(1));
	Ref<ScriptManagerLua> manager = makeManager();
	for (auto _ : state)
	{
		// The level's scope: the copies of a stored script count their stops together.
		const Ref<ScriptStopScope> level = new ScriptStopScope();
		std::vector<Ref<IScriptContext>> ticking;
		for (int32_t i = 0; i < entities; ++i)
		{
			const int32_t kind = i % kinds;
			const uint8_t data[Guid::Size] = { uint8_t(kind + 1) };
			Ref<IScriptContext> context = manager->createContext();
			if (!context || !context->executeScript(source, false, nullptr))
			{
				state.SkipWithError("no script context");
				return;
			}
			context->nameScript(L"Blocks/Kind" + std::to_wstring(kind), Guid(data));
			context->shareStopCount(level->countFor(Guid(data)));
			ticking.push_back(context);
		}
		FrameBudget::Turns turns;
		const auto frame = [&] {
			const int64_t start = TimeLimit::threadTime();
			FrameBudget::Frame budget(Budget, &turns);
			for (const Ref<IScriptContext>& context : ticking)
				context->executeFunction(L"eventTick", 0, nullptr);
			return std::make_pair(budget.budget().spent(), TimeLimit::threadTime() - start);
		};
		const auto anyOn = [&] {
			return std::any_of(ticking.begin(), ticking.end(), [](const Ref<IScriptContext>& context) { return context->haveFunction(L"eventTick"); });
		};
		int32_t spent = 0;
		int64_t spentTime = 0;
		for (int32_t i = 0; i < 100 && anyOn(); ++i)
		{
			const auto [wasSpent, time] = frame();
			spent += wasSpent ? 1 : 0;
			spentTime += time;
		}
		int64_t longestAfter = 0;
		for (int32_t i = 0; i < 50; ++i)
			longestAfter = std::max(longestAfter, frame().second);
		state.counters["spent_frames"] = benchmark::Counter(double(spent));
		state.counters["spent_s"] = benchmark::Counter(double(spentTime) * 1e-9);
		state.counters["after_ms"] = benchmark::Counter(double(longestAfter) * 1e-6);
	}
}

BENCHMARK(BM_FramesOfTicksLoopingForEver)->Args({ 26, 1 })->Args({ 12, 9 })->Args({ 26, 26 })->Iterations(1)->Unit(benchmark::kSecond);

void rawLoop(benchmark::State& state, bool jit, const char* function = "spin")
{
	lua_State* L = makeRawState(state, jit);
	if (!L)
		return;
	double sum = 0.0;
	for (auto _ : state)
	{
		lua_getglobal(L, function);
		lua_pushnumber(L, double(state.range(0)));
		if (lua_pcall(L, 1, 1, 0) == 0)
			sum += lua_tonumber(L, -1);
		lua_pop(L, 1);
	}
	benchmark::DoNotOptimize(sum);
	lua_close(L);
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoopRawJit(benchmark::State& state)
{
	rawLoop(state, true);
}
BENCHMARK(BM_LoopRawJit)->Arg(10000);

void BM_LoopRawInterpreted(benchmark::State& state)
{
	rawLoop(state, false);
}
BENCHMARK(BM_LoopRawInterpreted)->Arg(10000);

//! The sandbox's string pattern functions, which charge their steps, against LuaJIT's own (JIT off).
void BM_PatternsInSandbox(benchmark::State& state)
{
	sandboxLoop(state, L"patterns");
}
BENCHMARK(BM_PatternsInSandbox)->Arg(1000);

void BM_PatternsRawInterpreted(benchmark::State& state)
{
	rawLoop(state, false, "patterns");
}
BENCHMARK(BM_PatternsRawInterpreted)->Arg(1000);

//! tostring and pcall, which the sandbox wraps in a Lua function each, against LuaJIT's own (JIT off).
void BM_BuiltinsInSandbox(benchmark::State& state)
{
	sandboxLoop(state, L"builtins");
}
BENCHMARK(BM_BuiltinsInSandbox)->Arg(1000);

void BM_BuiltinsRawInterpreted(benchmark::State& state)
{
	rawLoop(state, false, "builtins");
}
BENCHMARK(BM_BuiltinsRawInterpreted)->Arg(1000);

//! Long subjects through the pattern functions, whose steps look at the time limit, against LuaJIT's own (JIT off).
void BM_ScansInSandbox(benchmark::State& state)
{
	sandboxLoop(state, L"scans");
}
BENCHMARK(BM_ScansInSandbox)->Arg(20);

void BM_ScansRawInterpreted(benchmark::State& state)
{
	rawLoop(state, false, "scans");
}
BENCHMARK(BM_ScansRawInterpreted)->Arg(20);

//! Three sorts of 200 elements (numbers, strings, by a comparator), against LuaJIT's own (JIT off).
void BM_SortsInSandbox(benchmark::State& state)
{
	sandboxLoop(state, L"sorts");
}
BENCHMARK(BM_SortsInSandbox)->Arg(20);

void BM_SortsRawInterpreted(benchmark::State& state)
{
	rawLoop(state, false, "sorts");
}
BENCHMARK(BM_SortsRawInterpreted)->Arg(20);

//! load of a chunk of 2 KB, which the sandbox feeds to the parser in pieces, against LuaJIT's own (JIT off).
void BM_LoadsInSandbox(benchmark::State& state)
{
	sandboxLoop(state, L"loads");
}
BENCHMARK(BM_LoadsInSandbox)->Arg(20);

void BM_LoadsRawInterpreted(benchmark::State& state)
{
	rawLoop(state, false, "loads");
}
BENCHMARK(BM_LoadsRawInterpreted)->Arg(20);

//! Calls from Lua into a bound native method.
void BM_NativeMethodFromScript(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = makeManager();
	Ref<IScriptContext> context = makeContext(state, manager);
	if (!context)
		return;
	Ref<bench::Entity> self = new bench::Entity();
	const Any argv[] = { Any(int32_t(state.range(0))) };
	static const std::wstring name = L"knockMany";
	for (auto _ : state)
		context->executeMethod(self, name, 1, argv);
	benchmark::DoNotOptimize(self->getKnocks());
	state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_NativeMethodFromScript)->Arg(1000);

void BM_CreateContext(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = makeManager();
	for (auto _ : state)
	{
		Ref<IScriptContext> context = manager->createContext();
		benchmark::DoNotOptimize(context.ptr());
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreateContext);

}
