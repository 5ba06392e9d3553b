#include <algorithm>
#include <lua.hpp>
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/TableSort.h"

namespace korvane::script
{
namespace
{

//! The table is at index 1 and the comparator, or nil, at index 2; the elements are moved through the stack.
class Sorter
{
public:
	explicit Sorter(lua_State* state)
		: m_state(state)
		, m_steps(state)
		, m_byFunction(!lua_isnil(state, 2))
	{
	}

	//! Sorts the elements l to u.
	void sort(int l, int u)
	{
		lua_State* L = m_state;
		// The larger part is sorted by the loop, the smaller one by recursion.
		while (l < u)
		{
			// Sorts the first, the middle and the last element.
			lua_rawgeti(L, 1, l);
			lua_rawgeti(L, 1, u);
			if (less(-1, -2))
				set2(l, u);
			else
				lua_pop(L, 2);
			if (u - l == 1)
				break;
			int i = l + (u - l) / 2;
			lua_rawgeti(L, 1, i);
			lua_rawgeti(L, 1, l);
			if (less(-2, -1))
				set2(i, l);
			else
			{
				lua_pop(L, 1);
				lua_rawgeti(L, 1, u);
				if (less(-1, -2))
					set2(i, u);
				else
					lua_pop(L, 2);
			}
			if (u - l == 2)
				break;
			// The pivot goes to u - 1: a[l] <= P == a[u - 1] <= a[u], so only l + 1 to u - 2 are left.
			lua_rawgeti(L, 1, i);
			lua_pushvalue(L, -1);
			lua_rawgeti(L, 1, u - 1);
			set2(i, u - 1);
			i = l;
			int j = u - 1;
			for (;;)
			{
				// a[l..i] <= P <= a[j..u]
				while (lua_rawgeti(L, 1, ++i), less(-1, -2))
				{
					if (i >= u)
						luaL_error(L, "invalid order function for sorting");
					lua_pop(L, 1);
				}
				while (lua_rawgeti(L, 1, --j), less(-3, -1))
				{
					if (j <= l)
						luaL_error(L, "invalid order function for sorting");
					lua_pop(L, 1);
				}
				if (j < i)
				{
					lua_pop(L, 3);
					break;
				}
				set2(i, j);
			}
			lua_rawgeti(L, 1, u - 1);
			lua_rawgeti(L, 1, i);
			set2(u - 1, i);
			// a[l..i-1] <= a[i] == P <= a[i+1..u]
			if (i - l < u - i)
			{
				j = l;
				i = i - 1;
				l = i + 2;
			}
			else
			{
				j = i + 1;
				i = u;
				u = j - 2;
			}
			sort(j, i);
		}
	}

private:
	lua_State* m_state;
	LoopSteps m_steps;
	bool m_byFunction;

	//! a[j] = top, a[i] = the value below it; both taken off the stack.
	void set2(int i, int j)
	{
		lua_rawseti(m_state, 1, i);
		lua_rawseti(m_state, 1, j);
	}

	//! Whether the value at a is less than the one at b (indices from the top).
	bool less(int a, int b)
	{
		lua_State* L = m_state;
		m_steps.step();
		if (m_byFunction)
		{
			lua_pushvalue(L, 2);
			lua_pushvalue(L, a - 1);
			lua_pushvalue(L, b - 2);
			lua_call(L, 2, 1);
			const bool result = lua_toboolean(L, -1) != 0;
			lua_pop(L, 1);
			return result;
		}
		if (lua_type(L, a) == LUA_TSTRING && lua_type(L, b) == LUA_TSTRING)
		{
			size_t aLength = 0;
			size_t bLength = 0;
			const char* aText = lua_tolstring(L, a, &aLength);
			const char* bText = lua_tolstring(L, b, &bLength);
			// Bytewise as unsigned characters, and a text before any longer one it starts.
			const int order = compareBytes(m_steps, aText, bText, std::min(aLength, bLength));
			return order != 0 ? order < 0 : aLength < bLength;
		}
		// Numbers, __lt, or the error of values that cannot be compared; none of it scans.
		return lua_lessthan(L, a, b) != 0;
	}
};

int sort(lua_State* state)
{
	luaL_checktype(state, 1, LUA_TTABLE);
	const int count = int(lua_objlen(state, 1));
	lua_settop(state, 2);
	if (!lua_isnil(state, 2))
		luaL_checktype(state, 2, LUA_TFUNCTION);
	Sorter(state).sort(1, count);
	return 0;
}

}

void replaceTableSort(lua_State* state)
{
	lua_pushcfunction(state, &sort);
	lua_setfield(state, -2, "sort");
}

}
