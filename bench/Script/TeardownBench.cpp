#include <vector>
#include <benchmark/benchmark.h>
#include <lua.hpp>
#include <luajit.h>
#include "Script/IScriptContext.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptManagerLua.h"

using namespace korvane;
using namespace korvane::script;

/*! What letting go of a level's full script states costs the thread that lets go of them, the
 * frame's: 26 states of 800,000 small tables each (some 57 MB), dropped as contexts whose states go
 * to the closer thread, against the same heaps closed where they are let go of. The processor time
 * is the calling thread's; the manager's limit is raised so that all 26 are made (the game's lets
 * about a third of them be).
 */
namespace
{

constexpr int32_t States = 26;

const char c_hoard[] = "kept = {} for i = 1, 800000 do kept[i] = {} end";

void BM_LetGoOfFullStatesThroughTheCloser(benchmark::State& state)
{
	Ref<ScriptManagerLua> manager = new ScriptManagerLua(size_t(States) * ScriptContextLua::MemoryLimit);
	const std::wstring hoard(c_hoard, c_hoard + sizeof(c_hoard) - 1);
	for (auto _ : state)
	{
		state.PauseTiming();
		std::vector<Ref<IScriptContext>> contexts;
		for (int32_t i = 0; i < States; ++i)
		{
			contexts.push_back(manager->createContext());
			if (!contexts.back() || !contexts.back()->executeScript(hoard, false, nullptr))
			{
				state.SkipWithError("a state could not be filled");
				return;
			}
		}
		state.ResumeTiming();
		contexts.clear();
		state.PauseTiming();
		manager->finishClosing();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_LetGoOfFullStatesThroughTheCloser)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LetGoOfFullStatesClosedOnTheSpot(benchmark::State& state)
{
	for (auto _ : state)
	{
		state.PauseTiming();
		std::vector<lua_State*> states;
		for (int32_t i = 0; i < States; ++i)
		{
			lua_State* L = luaL_newstate();
			luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
			states.push_back(L);
			if (luaL_loadbuffer(L, c_hoard, sizeof(c_hoard) - 1, "hoard") != 0 || lua_pcall(L, 0, 0, 0) != 0)
			{
				state.SkipWithError("a state could not be filled");
				for (lua_State* made : states)
					lua_close(made);
				return;
			}
		}
		state.ResumeTiming();
		for (lua_State* L : states)
			lua_close(L);
	}
}
BENCHMARK(BM_LetGoOfFullStatesClosedOnTheSpot)->Unit(benchmark::kMillisecond)->Iterations(3);

}
