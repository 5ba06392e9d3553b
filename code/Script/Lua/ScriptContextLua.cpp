#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>
#include <lua.hpp>
#include <luajit.h>
#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Script/IErrorCallback.h"
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/ChunkLoader.h"
#include "Script/Lua/LibraryCharges.h"
#include "Script/Lua/LuaText.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptMemory.h"
#include "Script/Lua/StateHeap.h"
#include "Script/Lua/StringPatterns.h"
#include "Script/Lua/TableSort.h"

namespace korvane::script
{
namespace
{

/*! One instruction may compare two long strings, which takes time in proportion to their length
 * (from a fifth of a millisecond to a few for 12 MB, as fast as the memory is): a state holding long
 * blocks is looked at after as many instructions as compare this many bytes of its longest (half as
 * many comparisons at most, each with a jump), milliseconds of work, so that even strings as long
 * as the memory limit allows stop within milliseconds of the time limit. A loop in a state holding
 * a block of two megabytes pays for a visit every 60 instructions.
 */
constexpr size_t ComparedBytesPerLook = size_t(128) << 20;

//! Calls into scripts nested on this thread, over all contexts.
thread_local uint32_t t_nesting = 0;

//! The context whose call is innermost on this thread.
thread_local ScriptContextLua* t_innermost = nullptr;

//! Thrown by the panic handler to the native call that is running, so control never goes back into Lua.
struct ScriptPanic
{
};

/*! xpcall that runs the handler after the failing call has unwound: a handler run at the point of
 * the error would run inside the instruction hook, which does not see it, so a handler looping
 * forever could not be stopped.
 *
 * Every builtin runs an instruction of its own on every call, or is checked in C (LibraryCharges).
 * Those that must stay where their caller is are wrapped here in Lua: a tail call keeps the levels
 * of error, getfenv and setfenv and lets yield and pcall cross it. tostring gives one result, as
 * Lua 5.1's does, and calls a __tostring from Lua, so that it may yield (textOf, the chunk's argument).
 */
const char s_sandboxSource[] =
	"local textOf = ...\n"
	"local pcall, tostring, error, getfenv, setfenv = pcall, tostring, error, getfenv, setfenv\n"
	"local yield, isyieldable = coroutine.yield, coroutine.isyieldable\n"
	"local function finish(handler, ok, ...)\n"
	"  if ok then return true, ... end\n"
	"  local handled, result = pcall(handler, (...))\n"
	"  if handled then return false, result end\n"
	"  return false, 'error in error handling'\n"
	"end\n"
	"xpcall = function(f, handler, ...) return finish(handler, pcall(f, ...)) end\n"
	"_G.pcall = function(...) return pcall(...) end\n"
	"_G.tostring = function(...)\n"
	"  local text, meta = textOf(...)\n"
	"  if text then return text end\n"
	"  if meta then return (meta((...))) end\n"
	"  return tostring(...)\n"
	"end\n"
	"_G.error = function(...) return error(...) end\n"
	"_G.getfenv = function(...) return getfenv(...) end\n"
	"_G.setfenv = function(...) return setfenv(...) end\n"
	"coroutine.yield = function(...) return yield(...) end\n"
	"coroutine.isyieldable = function(...) return isyieldable(...) end\n";

std::string toUtf8(const std::wstring& text)
{
	return core::utf16ToUtf8(text);
}

/*! The error value as text: a string or a number as it is, of a text longer than a log line only
 * what the line keeps; another value by its type, as the stand-alone interpreter writes it; empty
 * when there is none.
 */
std::wstring errorText(lua_State* state, int index)
{
	const int type = lua_type(state, index);
	if (type == LUA_TNONE)
		return std::wstring();
	if (type != LUA_TSTRING && type != LUA_TNUMBER)
		return L"(error object is a " + core::utf8ToUtf16(std::string(lua_typename(state, type))) + L" value)";
	size_t length = 0;
	const char* text = lua_tolstring(state, index, &length);
	return ScriptLog::fromUtf8(text, length);
}

//! Whether the error at the top is the memory running out; a checked builtin raises it again as a plain one, with the same message.
bool isMemoryError(lua_State* state, int status)
{
	return status == LUA_ERRMEM || (lua_type(state, -1) == LUA_TSTRING && std::strcmp(lua_tostring(state, -1), "not enough memory") == 0);
}

/*! errorText of the value at the top, or for a value with a __tostring what that gives, run
 * protected under the limits of the running call; a call that fails, or gives no string, leaves the
 * value's type. A call stopped by the limits, or one that runs out of memory, is what ends the call
 * that raised the value: its error takes the value's place and its status is `status`.
 */
std::wstring errorValueText(lua_State* state, int& status)
{
	const int index = lua_gettop(state);
	const int type = lua_type(state, index);
	if (type == LUA_TSTRING || type == LUA_TNUMBER || !lua_checkstack(state, 2) || !luaL_getmetafield(state, index, "__tostring"))
		return errorText(state, index);
	lua_pushvalue(state, index);
	const int called = lua_pcall(state, 1, 1, 0);
	if (called != 0 && (CallLimits::current().stopped() != CallLimits::Stop::None || isMemoryError(state, called)))
	{
		lua_replace(state, index);
		status = called;
		return errorText(state, index);
	}
	const bool given = called == 0 && lua_type(state, -1) == LUA_TSTRING;
	std::wstring text = errorText(state, given ? -1 : index);
	lua_pop(state, 1);
	return text;
}

//! A script without a stored name goes by the start of its first line that is not blank.
std::wstring chunkName(const std::wstring& text)
{
	constexpr size_t Longest = 48;
	size_t start = 0;
	while (start < text.size())
	{
		const size_t end = std::min(text.find(L'\n', start), text.size());
		size_t first = text.find_first_not_of(L" \t\r", start);
		if (first != std::wstring::npos && first < end)
		{
			size_t last = end;
			while (last > first && (text[last - 1] == L' ' || text[last - 1] == L'\t' || text[last - 1] == L'\r'))
				--last;
			return last - first > Longest ? text.substr(first, Longest) + L"..." : text.substr(first, last - first);
		}
		start = end + 1;
	}
	return std::wstring();
}

//! How a line about a script names it: its name, from the context whose call is innermost on this thread.
std::wstring named(const ScriptContextLua* context)
{
	if (!context || context->getName().empty())
		return std::wstring();
	return L" (script \"" + context->getName() + L"\")";
}

/*! The line of an error that ended a call. `own` for the game's own line about the script (what
 * stopped it), written outside the script's output caps. A stop names the script; an error's message
 * names its chunk already.
 */
void writePanic(const std::wstring& message, bool own = false)
{
	const bool stop = own || CallLimits::current().stopped() != CallLimits::Stop::None;
	const std::wstring line = L"LUA PANIC; Unrecoverable error \"" + message + L"\"" + (stop ? named(t_innermost) : std::wstring());
	if (own)
		ScriptLog::writeOwn(ScriptLog::Stream::Error, line);
	else
		ScriptLog::write(ScriptLog::Stream::Error, line);
}

/*! Without a callback one line on the error log; with one, the message split at its colons: the
 * second piece is the line, the third the text, as in [string "x = = 1"]:1: unexpected symbol.
 */
void reportSyntaxError(const std::wstring& message, IErrorCallback* errorCallback)
{
	if (!errorCallback)
	{
		ScriptLog::write(ScriptLog::Stream::Error, L"LUA syntax error; " + message);
		return;
	}
	std::vector<std::wstring> pieces;
	split(message, L":", pieces);
	if (pieces.size() >= 3)
		errorCallback->syntaxError(core::parseInt32(pieces[1], 0), pieces[2]);
	else
		errorCallback->syntaxError(0, message);
}

//! What a look-up of a global that runs no script code can tell.
enum class Lookup
{
	Set,
	Unset,
	//! Only an __index function of the script could tell.
	Unknown
};

//! Links of __index tables a read of a global follows, as the interpreter's.
constexpr int MaxIndexChain = 100;

/*! Looks up the global named at the top as a read of it does, through the __index tables of the
 * globals' metatable and theirs, but running no script code: a link that is not a table is Unknown.
 * Leaves what it pushes on the stack.
 */
Lookup lookUpWithoutScript(lua_State* state)
{
	lua_pushvalue(state, LUA_GLOBALSINDEX);
	for (int link = 0; link < MaxIndexChain; ++link)
	{
		// The name, then the table it is looked up in.
		lua_pushvalue(state, -2);
		lua_rawget(state, -2);
		if (!lua_isnil(state, -1))
			return Lookup::Set;
		lua_pop(state, 1);
		if (!lua_getmetatable(state, -1))
			return Lookup::Unset;
		lua_pushliteral(state, "__index");
		lua_rawget(state, -2);
		if (lua_isnil(state, -1))
			return Lookup::Unset;
		if (!lua_istable(state, -1))
			return Lookup::Unknown;
		lua_replace(state, -3);
		lua_pop(state, 1);
	}
	return Lookup::Unknown;
}

int readGlobal(lua_State* state)
{
	lua_gettable(state, LUA_GLOBALSINDEX);
	return 1;
}

int writeGlobal(lua_State* state)
{
	lua_settable(state, LUA_GLOBALSINDEX);
	return 0;
}

}

/*! The context's share of the frames' script time (FrameBudget): its name and its stop count, which
 * the frame that charges it may outlive the context with. The copies of a stored script share the
 * count (shareStopCount), and with it every charge and the switch-off.
 */
class ScriptContextLua::Spender : public FrameBudget::Spender
{
public:
	std::wstring name() const override { return m_name; }

	void charge(bool final) override
	{
		uint32_t stops = m_stops->load(std::memory_order_relaxed);
		uint32_t counted = 0;
		do
			counted = final ? std::max(stops + 1, LimitStopsBeforeSwitchOff) : stops + 1;
		while (!m_stops->compare_exchange_weak(stops, counted, std::memory_order_relaxed));
		// One line, from the stop that switches the script off, whichever copy took it.
		if (stops >= LimitStopsBeforeSwitchOff || counted < LimitStopsBeforeSwitchOff)
			return;
		const uint32_t stopped = stops + 1;
		std::wstring line = L"Script switched off; stopped by its limits " + std::to_wstring(stopped) + (stopped == 1 ? L" time" : L" times");
		if (counted > stopped)
			line += L" while the frames' script time keeps being spent";
		ScriptLog::writeOwn(ScriptLog::Stream::Error, line + (m_name.empty() ? std::wstring() : L" (script \"" + m_name + L"\")"));
	}

	const void* account() const override { return m_stops.get(); }

	bool switchedOff() const { return m_stops->load(std::memory_order_relaxed) >= LimitStopsBeforeSwitchOff; }

	std::wstring m_name;
	//! Outermost calls stopped by a limit, alone or with the contexts that ran the script before it.
	std::shared_ptr<ScriptStopScope::Count> m_stops = std::make_shared<ScriptStopScope::Count>(0);
};

/*! Frames one call from native code into the state: counts the nesting, arms the call limits for
 * the thread's outermost call and leaves the Lua stack as it found it. The call runs on the Lua
 * thread whose native code called back, else on the state's main thread. When the script ran native
 * code, which may have dropped the context, the outermost frame lets go of the context last.
 */
class ScriptContextLua::Call
{
public:
	explicit Call(ScriptContextLua* context)
		: m_context(context)
		, m_thread(context->m_running ? context->m_running : context->m_state)
		, m_top(lua_gettop(m_thread))
	{
		FrameBudget* const frame = t_nesting == 0 ? FrameBudget::current() : nullptr;
		m_allowed = admitted(frame, context);
		if (!m_allowed)
			return;
		m_frame = frame;
		// A state holding long blocks may do milliseconds of work before its first look, which a
		// start read lazily would not count.
		if (t_nesting++ == 0)
			CallLimits::current().arm(__builtin_frame_address(0), frame, context->m_longBlockCount > 0, context->m_spender.get());
		m_outer = std::exchange(t_innermost, context);
		m_outerLog = context->m_log.enter();
		if (m_context->m_depth++ == 0)
			m_context->armBudget();
	}

	~Call()
	{
		lua_settop(m_thread, m_top);
		if (!m_allowed)
			return;
		// A call stopped inside a nested one stops the calls around it as well.
		if (m_outer && CallLimits::current().stopped() != CallLimits::Stop::None)
			m_outer->stopEveryInstruction();
		ScriptLog::leave(m_outerLog);
		t_innermost = m_outer;
		--t_nesting;
		if (m_frame)
		{
			m_frame->ended(*m_context->m_spender, CallLimits::current().measured());
			// A call that took its whole share of a frame while the frames keep being spent is what
			// keeps them spent: its script is switched off, with its copies, whichever script it had
			// called into.
			if (CallLimits::current().stopped() == CallLimits::Stop::Share)
				m_context->m_spender->charge(true);
		}
		if (--m_context->m_depth == 0)
		{
			// The stop of a frame whose time ran out is charged as the frame closes, to the scripts
			// that spent its time (FrameBudget), whichever call was running then.
			const CallLimits& limits = CallLimits::current();
			const bool stoppedByMemory = std::exchange(m_context->m_stoppedByMemory, false);
			if (limits.stoppedByLimit() || stoppedByMemory)
				m_context->noteLimitStop();
			// The collector runs by the heap's growth, and the limit stopped the growth: what the
			// failed script left would otherwise keep the next calls from allocating.
			if (m_context->m_memoryRefused)
			{
				try
				{
					lua_gc(m_context->m_state, LUA_GCCOLLECT, 0);
				}
				catch (...)
				{
				}
			}
			// May destroy the context: nothing touches it afterwards.
			Ref<ScriptContextLua> keptAlive = std::move(m_context->m_keptAlive);
		}
	}

	Call(const Call&) = delete;
	Call& operator=(const Call&) = delete;

	bool allowed() const { return m_allowed; }

	lua_State* thread() const { return m_thread; }

private:
	/*! An outermost call is not started once the frame's script time is spent, or while scripts that
	 * waited in the frames before have not had their turn: it fails without a line of its own (the
	 * frame names the scripts it refused) and does not count against its script, which did not run.
	 * A nested call runs within the limits of the call around it.
	 */
	static bool admitted(FrameBudget* frame, ScriptContextLua* context)
	{
		if (t_nesting >= MaxNesting)
		{
			ScriptLog::write(ScriptLog::Stream::Error, L"Script call failed; calls nested deeper than " + std::to_wstring(MaxNesting) + named(context));
			return false;
		}
		if (!frame || frame->admit(context->m_spender))
			return true;
		context->m_refused = true;
		return false;
	}

	ScriptContextLua* m_context;
	lua_State* m_thread;
	int m_top;
	bool m_allowed = false;
	ScriptContextLua* m_outer = nullptr;
	ScriptLog* m_outerLog = nullptr;
	//! The frame that admitted the call.
	FrameBudget* m_frame = nullptr;
};

//! Raises the stop of the running call, after which every instruction fails.
void raiseStop(lua_State* state)
{
	if (ScriptContextLua* context = ScriptContextLua::fromState(state))
		context->stopEveryInstruction();
	luaL_error(state, "%s", CallLimits::current().message());
}

void chargeWork(lua_State* state, int64_t instructions)
{
	if (t_nesting != 0 && !CallLimits::current().spend(instructions))
		raiseStop(state);
}

void chargeCall(lua_State* state, int64_t instructions)
{
	if (t_nesting != 0 && !CallLimits::current().spendOnCall(instructions))
		raiseStop(state);
}

void lookAtLimits(lua_State* state)
{
	if (t_nesting != 0 && !CallLimits::current().look())
		raiseStop(state);
}

static_assert(CallLimits::InstructionLimit == ScriptContextLua::InstructionLimit);

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.ScriptContextLua", ScriptContextLua, IScriptContext)

ScriptContextLua::ScriptContextLua()
	: m_spender(std::make_shared<Spender>())
{
}

ScriptContextLua::~ScriptContextLua()
{
	m_spender->retire();
	// Taken out first: objects let go of here may call back.
	if (lua_State* state = std::exchange(m_state, nullptr))
	{
		// What they do when let go of belongs to this thread; the state, holding nothing of the
		// engine's any more, is closed elsewhere.
		releaseObjects();
		m_memory->close(state, std::move(m_heap));
	}
	m_classes.clear();
}

bool ScriptContextLua::create(const RefArray<IScriptClass>& classes, const std::shared_ptr<ScriptMemory>& memory)
{
	if (m_state || !memory)
		return false;
	m_memory = memory;
	m_heap = std::make_unique<StateHeap>(*m_memory, MemoryLimit, this);
	m_state = lua_newstate(&ScriptContextLua::allocate, m_heap.get());
	if (!m_state)
		return false;
	lua_atpanic(m_state, &ScriptContextLua::panic);

	bool created = false;
	try
	{
		created = openSandbox();
		if (created)
		{
			for (IScriptClass* scriptClass : classes)
			{
				if (scriptClass)
					registerClass(scriptClass);
			}
		}
	}
	catch (const ScriptPanic&)
	{
		created = false;
	}
	catch (...)
	{
		writePanic(errorText(m_state, -1));
		created = false;
	}
	if (!created)
	{
		lua_State* state = std::exchange(m_state, nullptr);
		lua_close(state);
		m_classes.clear();
		return false;
	}
	lua_settop(m_state, 0);
	return true;
}

bool ScriptContextLua::openSandbox()
{
	lua_State* L = m_state;

	// The instruction hook does not see compiled traces.
	luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);

	const std::pair<lua_CFunction, const char*> libraries[] = {
		{ luaopen_base, "" },
		{ luaopen_table, LUA_TABLIBNAME },
		{ luaopen_string, LUA_STRLIBNAME },
		{ luaopen_math, LUA_MATHLIBNAME },
	};
	for (const auto& library : libraries)
	{
		lua_pushcfunction(L, library.first);
		lua_pushstring(L, library.second);
		lua_call(L, 1, 0);
	}
	// Before the sandbox's own functions take the places of some; the sort is checked as the library's was.
	lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
	replaceTableSort(L);
	lua_pop(L, 1);
	chargeLibraryFunctions(L);
	lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
	replacePatternFunctions(L);
	lua_pop(L, 1);

	// No file access, and no userdata with finalizers written in Lua: the collector runs those with the hook off.
	for (const char* name : { "dofile", "loadfile", "newproxy" })
	{
		lua_pushnil(L);
		lua_setfield(L, LUA_GLOBALSINDEX, name);
	}
	// Lines within the context's output limits, and paid for.
	lua_pushcfunction(L, &ScriptContextLua::print);
	lua_setfield(L, LUA_GLOBALSINDEX, "print");
	replaceLoadFunctions(L);
	int status = luaL_loadbufferx(L, s_sandboxSource, sizeof(s_sandboxSource) - 1, "=sandbox", "t");
	if (status == 0)
	{
		pushTextOf(L);
		status = lua_pcall(L, 1, 0, 0);
	}
	if (status != 0)
	{
		writePanic(errorText(L, -1));
		return false;
	}

	// One metatable for every object userdata; hidden from getmetatable so scripts cannot call __gc.
	lua_createtable(L, 0, 2);
	lua_pushlightuserdata(L, this);
	lua_pushcclosure(L, &ScriptContextLua::releaseObject, 1);
	lua_setfield(L, -2, "__gc");
	lua_pushboolean(L, 0);
	lua_setfield(L, -2, "__metatable");
	m_objectMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

	m_budgetSpent = false;
	lua_sethook(L, &ScriptContextLua::instructionHook, LUA_MASKCOUNT, hookInterval());
	return true;
}

void ScriptContextLua::registerClass(IScriptClass* scriptClass)
{
	lua_State* L = m_state;
	const TypeInfo& exportType = scriptClass->getExportType();
	const uint32_t methodCount = scriptClass->getMethodCount();

	lua_createtable(L, 0, int(methodCount) + 2);
	lua_pushvalue(L, -1);
	const int32_t tableRef = luaL_ref(L, LUA_REGISTRYINDEX);

	lua_pushvalue(L, -1);
	lua_setfield(L, -2, "__index");
	lua_pushlightuserdata(L, scriptClass);
	lua_rawseti(L, -2, ClassKey);

	if (scriptClass->haveConstructor())
	{
		lua_pushlightuserdata(L, this);
		lua_pushlightuserdata(L, scriptClass);
		lua_pushcclosure(L, &ScriptContextLua::callConstructor, 2);
		lua_setfield(L, -2, "new");
	}

	for (uint32_t methodId = 0; methodId < methodCount; ++methodId)
	{
		pushText(L, scriptClass->getMethodName(methodId));
		lua_pushnumber(L, double(methodId));
		lua_pushlightuserdata(L, this);
		lua_pushlightuserdata(L, scriptClass);
		lua_pushcclosure(L, &ScriptContextLua::callMethod, 3);
		lua_rawset(L, -3);
	}

	// Names the class does not define fall through to its base class, when that is registered
	// here already, else to a by-name call.
	const RegisteredClass* baseClass = nullptr;
	for (const RegisteredClass& registered : m_classes)
	{
		if (exportType.getBase() && registered.exportType == exportType.getBase())
		{
			baseClass = &registered;
			break;
		}
	}
	if (baseClass)
		lua_rawgeti(L, LUA_REGISTRYINDEX, baseClass->tableRef);
	else
	{
		lua_createtable(L, 0, 1);
		lua_pushlightuserdata(L, this);
		lua_pushlightuserdata(L, scriptClass);
		lua_pushcclosure(L, &ScriptContextLua::indexFallback, 2);
		lua_setfield(L, -2, "__index");
	}
	lua_setmetatable(L, -2);

	if (scriptClass->haveConstructor())
	{
		const std::wstring typeName = exportType.getName();
		const size_t dot = typeName.rfind(L'.');
		const std::string globalName = toUtf8(dot == std::wstring::npos ? typeName : typeName.substr(dot + 1));
		lua_setfield(L, LUA_GLOBALSINDEX, globalName.c_str());
	}
	else
		lua_pop(L, 1);

	m_classes.push_back(RegisteredClass{ scriptClass, &exportType, tableRef });
}

template <typename Result, typename Body>
Result ScriptContextLua::guarded(Result failed, Body&& body)
{
	m_refused = false;
	if (!m_state || switchedOff())
		return failed;
	Call call(this);
	if (!call.allowed())
		return failed;
	// Script code runs only inside lua_pcall; what fails outside it (memory running out in the
	// API calls around it) unwinds to here as a foreign exception, and so does the panic handler.
	try
	{
		return body(call.thread());
	}
	catch (const ScriptPanic&)
	{
	}
	catch (...)
	{
		writePanic(errorText(call.thread(), -1));
	}
	return failed;
}

void ScriptContextLua::pushName(lua_State* L, const std::wstring& name)
{
	for (const CachedName& cached : m_names)
	{
		if (cached.stringRef >= 0 && cached.name == name)
		{
			lua_rawgeti(L, LUA_REGISTRYINDEX, cached.stringRef);
			return;
		}
	}
	pushText(L, name);
	CachedName& slot = m_names[m_nextName++ % m_names.size()];
	if (slot.stringRef >= 0)
		luaL_unref(L, LUA_REGISTRYINDEX, slot.stringRef);
	slot.stringRef = -1;
	slot.name = name;
	lua_pushvalue(L, -1);
	slot.stringRef = luaL_ref(L, LUA_REGISTRYINDEX);
}

bool ScriptContextLua::pushGlobal(lua_State* L, const std::wstring& name)
{
	pushName(L, name);
	lua_rawget(L, LUA_GLOBALSINDEX);
	if (!lua_isnil(L, -1) || !lua_getmetatable(L, LUA_GLOBALSINDEX))
		return true;
	// Not set, and the script gave its globals metamethods: they run protected like any other
	// script code.
	lua_pop(L, 2);
	lua_pushcfunction(L, &readGlobal);
	pushText(L, name);
	const int status = lua_pcall(L, 1, 1, 0);
	if (status != 0)
	{
		reportCallError(L, status, name);
		return false;
	}
	return true;
}

void ScriptContextLua::setGlobal(const std::wstring& name, const Any& value)
{
	guarded(false, [&](lua_State* L) {
		const bool plain = !lua_getmetatable(L, LUA_GLOBALSINDEX);
		if (plain)
		{
			pushName(L, name);
			pushValue(L, value);
			lua_rawset(L, LUA_GLOBALSINDEX);
			return true;
		}
		lua_pop(L, 1);
		lua_pushcfunction(L, &writeGlobal);
		pushText(L, name);
		pushValue(L, value);
		const int status = lua_pcall(L, 2, 0, 0);
		if (status != 0)
			reportCallError(L, status, name);
		return true;
	});
}

Any ScriptContextLua::getGlobal(const std::wstring& name)
{
	return guarded(Any(), [&](lua_State* L) {
		return pushGlobal(L, name) ? resultValue(L, name) : Any();
	});
}

bool ScriptContextLua::executeScript(const std::wstring& script, bool compileOnly, IErrorCallback* errorCallback)
{
	if (m_spender->m_name.empty())
		m_spender->m_name = chunkName(script);
	return guarded(false, [&](lua_State* L) {
		// The text names its own chunk, so Lua's messages show the start of its first line.
		const std::string text = toUtf8(script);
		const int status = loadText(L, text.data(), text.size(), text.c_str());
		// A load or a top level that a limit stopped did not finish, and what it set up cannot be relied on.
		const auto stoppedByLimits = [] {
			const CallLimits& limits = CallLimits::current();
			if (limits.stopped() == CallLimits::Stop::None)
				return false;
			writeStop(L"Run script failed; " + core::utf8ToUtf16(std::string(limits.message())));
			return true;
		};
		if (status != 0 && stoppedByLimits())
			return false;
		if (status == LUA_ERRMEM)
		{
			const std::wstring message = L"Out of memory in LUA runtime; " + errorText(L, -1);
			if (errorCallback)
				errorCallback->otherError(message);
			else
				log::debug << message << Endl;
			return false;
		}
		if (status != 0)
		{
			reportSyntaxError(errorText(L, -1), errorCallback);
			return false;
		}
		if (compileOnly || lua_pcall(L, 0, 0, 0) == 0)
			return true;
		// A failure of the top level is not reported and leaves the result as it is.
		if (stoppedByLimits())
			return false;
		if (m_memoryRefused)
		{
			m_stoppedByMemory = true;
			writeStop(L"Run script failed; " + memoryLimitReached());
			return false;
		}
		return true;
	});
}

bool ScriptContextLua::haveFunction(const std::wstring& name)
{
	// A look-up always answers: it is never a refused call, whatever the call before it was.
	m_refused = false;
	if (!m_state || switchedOff())
		return false;
	// Callers keep the answer (an entity looks its events up once). A look-up that runs no script
	// code (where none may start) or that the frame's end cuts short is no answer where only the
	// script's __index could give one: it says yes, and the call made on it looks the name up itself.
	FrameBudget* frame = t_nesting == 0 ? FrameBudget::current() : nullptr;
	if (!frame || !frame->spent())
	{
		bool ran = false;
		bool cut = false;
		const bool found = guarded(false, [&](lua_State* L) {
			ran = true;
			if (pushGlobal(L, name))
				return !lua_isnil(L, -1);
			cut = CallLimits::current().stopped() == CallLimits::Stop::Frame;
			return false;
		});
		m_refused = false;
		if (ran)
			return found || cut;
	}
	lua_State* const L = m_running ? m_running : m_state;
	const int top = lua_gettop(L);
	Lookup lookup = Lookup::Unknown;
	try
	{
		if (lua_checkstack(L, 5))
		{
			pushName(L, name);
			lookup = lookUpWithoutScript(L);
		}
	}
	catch (...)
	{
	}
	lua_settop(L, top);
	return lookup != Lookup::Unset;
}

Any ScriptContextLua::executeFunction(const std::wstring& name, uint32_t argc, const Any* argv)
{
	return call(nullptr, false, name, argc, argv);
}

Any ScriptContextLua::executeMethod(Object* self, const std::wstring& name, uint32_t argc, const Any* argv)
{
	return call(self, true, name, argc, argv);
}

Any ScriptContextLua::call(Object* self, bool withSelf, const std::wstring& name, uint32_t argc, const Any* argv)
{
	return guarded(Any(), [&](lua_State* L) {
		// Native code runs with LUA_MINSTACK free slots; pushing an object takes four at the most
		// besides the function, self and the arguments.
		const bool roomy = argc + 8 <= uint32_t(LUA_MINSTACK);
		if (!roomy && (argc > uint32_t(LUAI_MAXCSTACK) || !lua_checkstack(L, int(argc) + 8)))
		{
			ScriptLog::write(ScriptLog::Stream::Error, L"Script call \"" + name + L"\" failed; too many arguments");
			return Any();
		}
		if (!pushGlobal(L, name) || lua_isnil(L, -1))
			return Any();
		if (withSelf)
			pushObject(L, self);
		for (uint32_t i = 0; i < argc; ++i)
			pushValue(L, argv[i]);
		const int status = lua_pcall(L, int(argc) + (withSelf ? 1 : 0), 1, 0);
		if (status != 0)
		{
			reportCallError(L, status, name);
			return Any();
		}
		return resultValue(L, name);
	});
}

Any ScriptContextLua::resultValue(lua_State* L, const std::wstring& name)
{
	// Converting text costs native code more than the script paid for making it.
	if (lua_type(L, -1) == LUA_TSTRING && !CallLimits::current().spend(int64_t(lua_objlen(L, -1))))
	{
		ScriptLog::write(ScriptLog::Stream::Error,
			L"Script call \"" + name + L"\" failed; its result text is too long (" + std::to_wstring(lua_objlen(L, -1)) + L" bytes)");
		return Any();
	}
	return toValue(L, -1);
}

void ScriptContextLua::armBudget()
{
	m_memoryRefused = false;
	m_sharedMemoryRefused = false;
	if (m_budgetSpent)
	{
		lua_sethook(m_state, &ScriptContextLua::instructionHook, LUA_MASKCOUNT, hookInterval());
		m_budgetSpent = false;
	}
	if (CallLimits::current().stopped() != CallLimits::Stop::None)
		stopEveryInstruction();
}


void ScriptContextLua::stopEveryInstruction()
{
	if (m_budgetSpent || !m_state)
		return;
	m_budgetSpent = true;
	lua_sethook(m_state, &ScriptContextLua::instructionHook, LUA_MASKCOUNT, 1);
}

void ScriptContextLua::reportCallError(lua_State* L, int status, const std::wstring& name)
{
	const CallLimits& limits = CallLimits::current();
	const auto stoppedByMemory = [&] { return m_memoryRefused && isMemoryError(L, status); };
	// The value's __tostring runs under the call's limits, unless they stopped it already: what stops
	// it there ends the call, and is written as any stop is.
	std::wstring text;
	if (limits.stopped() == CallLimits::Stop::None && !stoppedByMemory())
		text = errorValueText(L, status);
	// What stopped the outermost call is the game's own line; a nested call's stop comes back in
	// each call around it, whose lines keep within the caps.
	const bool outermost = t_nesting == 1;
	if (stoppedByMemory())
	{
		m_stoppedByMemory = true;
		writePanic(L"not enough memory; " + memoryLimitReached(), outermost);
	}
	else if (limits.stopped() == CallLimits::Stop::Frame)
	{
		// No fault of its own as such: the time every script of the frame shares ran out (FrameBudget).
		const FrameBudget* frame = FrameBudget::current();
		const std::wstring budget = frame ? core::toString(float(frame->seconds())) + L" s of script time were" : L"script time was";
		writeStop(L"Script call \"" + name + L"\" stopped; the " + (frame ? frame->what() : L"frame") + L"'s " + budget + L" spent");
	}
	else if (limits.stopped() == CallLimits::Stop::Share)
	{
		const FrameBudget* frame = FrameBudget::current();
		const std::wstring share = frame ? core::toString(float(frame->callSeconds())) + L" s" : std::wstring(L"its share");
		writeStop(L"Script call \"" + name + L"\" stopped after " + share + L", all one call may take while the frames' script time keeps being spent");
	}
	else if (limits.stopped() != CallLimits::Stop::None)
		writePanic(errorText(L, -1), outermost);
	else
		writePanic(text);
}

void ScriptContextLua::writeStop(const std::wstring& line)
{
	if (t_nesting == 1)
		ScriptLog::writeOwn(ScriptLog::Stream::Error, line + named(t_innermost));
	else
		ScriptLog::write(ScriptLog::Stream::Error, line + named(t_innermost));
}

void ScriptContextLua::noteLimitStop()
{
	m_spender->charge(false);
}

bool ScriptContextLua::switchedOff() const
{
	return m_spender->switchedOff();
}

std::wstring ScriptContextLua::memoryLimitReached() const
{
	if (m_sharedMemoryRefused)
		return L"memory limit of " + std::to_wstring(m_memory->limit() >> 20) + L" MB for all scripts reached";
	return L"script memory limit of " + std::to_wstring(MemoryLimit >> 20) + L" MB reached";
}

bool ScriptContextLua::shareStopCount(const std::shared_ptr<ScriptStopScope::Count>& stops)
{
	if (stops)
		m_spender->m_stops = stops;
	return !switchedOff();
}

void ScriptContextLua::nameScript(const std::wstring& name, const Guid& stored)
{
	m_spender->m_name = name;
	// FNV-1a of the GUID: the copies of one stored script share it; 0 stays for a context on its own.
	uint64_t kin = 0;
	if (stored.isValid() && !stored.isNull())
	{
		kin = 14695981039346656037ull;
		for (int32_t i = 0; i < Guid::Size; ++i)
			kin = (kin ^ stored.getData()[i]) * 1099511628211ull;
		kin = kin != 0 ? kin : 1;
	}
	m_spender->setKin(kin);
}

const std::wstring& ScriptContextLua::getName() const
{
	return m_spender->m_name;
}

void* ScriptContextLua::allocate(void* userData, void* block, size_t oldSize, size_t newSize)
{
	auto* heap = static_cast<StateHeap*>(userData);
	// Null while the state closes after its context's end.
	ScriptContextLua* const context = heap->owner();
	const size_t held = block ? oldSize : 0;
	if (newSize == 0)
	{
		std::free(block);
		heap->shrink(held);
		if (context && held >= LongBlock)
			context->resizeLongBlock(held, 0);
		return nullptr;
	}
	if (newSize > held)
	{
		const StateHeap::Refusal refusal = heap->grow(newSize - held);
		if (refusal != StateHeap::Refusal::None)
		{
			context->m_memoryRefused = true;
			context->m_sharedMemoryRefused = refusal == StateHeap::Refusal::Shared;
			return nullptr;
		}
	}
	void* resized = std::realloc(block, newSize);
	if (!resized)
	{
		if (newSize > held)
			heap->shrink(newSize - held);
		// A block that fails to shrink is still large enough.
		return newSize <= held ? block : nullptr;
	}
	if (newSize < held)
		heap->shrink(held - newSize);
	if (!context)
		return resized;
	if (held >= LongBlock || newSize >= LongBlock)
		context->resizeLongBlock(held, newSize);

	// What C code builds for a script (string.rep, concatenation) is paid for by the bytes; an
	// exhausted budget is raised by the next instruction, since the allocator may not raise errors.
	if (newSize > held && t_nesting > 0 && !CallLimits::current().spend(int64_t(newSize - held) / AllocatedBytesPerInstruction))
		context->stopEveryInstruction();
	return resized;
}

void ScriptContextLua::resizeLongBlock(size_t held, size_t newSize)
{
	if (held >= LongBlock)
	{
		size_t* const end = m_longBlocks.data() + m_longBlockCount;
		size_t* const found = std::find(m_longBlocks.data(), end, held);
		if (found != end)
		{
			*found = end[-1];
			--m_longBlockCount;
		}
	}
	// The state holds no more than MemoryLimit bytes, so no more than MaxLongBlocks such blocks.
	if (newSize >= LongBlock && m_longBlockCount < m_longBlocks.size())
		m_longBlocks[m_longBlockCount++] = newSize;
	const size_t longest = m_longBlockCount > 0 ? *std::max_element(m_longBlocks.data(), m_longBlocks.data() + m_longBlockCount) : 0;
	const int interval = longest > 0 ? int(std::clamp<size_t>(ComparedBytesPerLook / longest, 1, HookInterval)) : HookInterval;
	if (interval == m_hookInterval)
		return;
	m_hookInterval = interval;
	// A stopped state keeps failing every instruction; a state that is made or closed has no hook to change.
	if (m_state && !m_budgetSpent)
		lua_sethook(m_state, &ScriptContextLua::instructionHook, LUA_MASKCOUNT, interval);
}

ScriptContextLua* ScriptContextLua::fromState(lua_State* state)
{
	void* userData = nullptr;
	return lua_getallocf(state, &userData) == &ScriptContextLua::allocate ? static_cast<StateHeap*>(userData)->owner() : nullptr;
}

int ScriptContextLua::print(lua_State* state)
{
	chargeCall(state, 1);
	// As Lua 5.1's: each value through the global tostring, tabs between them.
	const int count = lua_gettop(state);
	lua_getfield(state, LUA_GLOBALSINDEX, "tostring");
	std::string line;
	for (int i = 1; i <= count; ++i)
	{
		lua_pushvalue(state, -1);
		lua_pushvalue(state, i);
		lua_call(state, 1, 1);
		size_t length = 0;
		const char* text = lua_tolstring(state, -1, &length);
		if (!text)
			return luaL_error(state, "'tostring' must return a string to 'print'");
		// Paid for before it is copied: a call copies no more than its budget.
		chargeWork(state, int64_t(length) + 1);
		if (i > 1)
			line += '\t';
		line.append(text, length);
		lua_pop(state, 1);
	}
	ScriptLog::write(ScriptLog::Stream::Output, ScriptLog::fromUtf8(line.data(), line.size()));
	return 0;
}

int ScriptContextLua::panic(lua_State* state)
{
	writePanic(errorText(state, -1));
	throw ScriptPanic();
}

void ScriptContextLua::instructionHook(lua_State* state, lua_Debug*)
{
	ScriptContextLua* context = fromState(state);
	if (!context || t_nesting == 0)
		return;
	CallLimits& limits = CallLimits::current();
	if (!context->m_budgetSpent)
	{
		if (limits.spend(context->hookInterval()) && limits.look())
			return;
		// From now on every instruction fails, so a script that catches the error cannot go on.
		context->stopEveryInstruction();
	}
	luaL_error(state, "%s", limits.message());
}

}
