#include <cmath>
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
#include "Script/Lua/ScriptContextLua.h"

namespace korvane::script
{
namespace
{

// Keys of an instance table and a class table that scripts do not reach by name.
constexpr int ClassKey = -1;
constexpr int InstanceKey = -2;

//! Instructions between two visits of the hook while the budget lasts.
constexpr int HookInterval = 1000;

//! Calls into scripts nested on this thread, over all contexts.
thread_local uint32_t t_nesting = 0;

//! The address is the registry key under which a state keeps its context.
const char s_contextKey = 0;

//! Thrown by the panic handler to the native call that is running, so control never goes back into Lua.
struct ScriptPanic
{
};

/*! xpcall that runs the handler after the failing call has unwound: a handler run at the point of
 * the error would run inside the instruction hook, which does not see it, so a handler looping
 * forever could not be stopped.
 */
const char s_sandboxSource[] =
	"local pcall = pcall\n"
	"local function finish(handler, ok, ...)\n"
	"  if ok then return true, ... end\n"
	"  local handled, result = pcall(handler, (...))\n"
	"  if handled then return false, result end\n"
	"  return false, 'error in error handling'\n"
	"end\n"
	"xpcall = function(f, handler, ...) return finish(handler, pcall(f, ...)) end\n";

std::string toUtf8(const std::wstring& text)
{
	return core::utf16ToUtf8(text);
}

std::wstring toWide(lua_State* state, int index)
{
	size_t length = 0;
	const char* text = lua_tolstring(state, index, &length);
	return text ? core::utf8ToUtf16(text, length) : std::wstring();
}

//! The error value as text; empty when it is neither a string nor a number.
std::wstring errorText(lua_State* state, int index)
{
	const int type = lua_type(state, index);
	return type == LUA_TSTRING || type == LUA_TNUMBER ? toWide(state, index) : std::wstring();
}

void writePanic(const std::wstring& message)
{
	log::error << L"LUA PANIC; Unrecoverable error \"" << message << L"\"" << Endl;
}

//! A Lua number as a 32-bit float; beyond the float range it becomes an infinity.
float toFloat(double value)
{
	if (std::fabs(value) <= double(std::numeric_limits<float>::max()) || std::isnan(value))
		return float(value);
	return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void pushString(lua_State* state, const std::string& text)
{
	lua_pushlstring(state, text.data(), text.size());
}

//! Pushes text as UTF-8; names of globals and methods are short and plain, and take no allocation.
void pushText(lua_State* state, const std::wstring& text)
{
	char buffer[64];
	if (text.size() <= sizeof(buffer))
	{
		size_t i = 0;
		for (; i < text.size() && uint32_t(text[i]) < 0x80; ++i)
			buffer[i] = char(text[i]);
		if (i == text.size())
		{
			lua_pushlstring(state, buffer, i);
			return;
		}
	}
	pushString(state, toUtf8(text));
}

/*! Without a callback one line on the error log; with one, the message split at its colons: the
 * second piece is the line, the third the text, as in [string "x = = 1"]:1: unexpected symbol.
 */
void reportSyntaxError(const std::wstring& message, IErrorCallback* errorCallback)
{
	if (!errorCallback)
	{
		log::error << L"LUA syntax error; " << message << Endl;
		return;
	}
	std::vector<std::wstring> pieces;
	split(message, L":", pieces);
	if (pieces.size() >= 3)
		errorCallback->syntaxError(core::parseInt32(pieces[1], 0), pieces[2]);
	else
		errorCallback->syntaxError(0, message);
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

void warnExtraArguments(const std::wstring& methodName, int32_t count)
{
	log::warning << L"Script call \"" << methodName << L"\" takes at most " << int32_t(ScriptContextLua::MaxArguments)
		<< L" arguments; " << int32_t(count - int32_t(ScriptContextLua::MaxArguments)) << L" ignored" << Endl;
}

}

/*! Frames one call from native code into the state: counts the nesting, starts a new instruction
 * budget for an outermost call and leaves the Lua stack as it found it. When the script ran native
 * code, which may have dropped the context, the outermost frame lets go of the context last.
 */
class ScriptContextLua::Call
{
public:
	explicit Call(ScriptContextLua* context)
		: m_context(context)
		, m_top(lua_gettop(context->m_state))
		, m_allowed(t_nesting < MaxNesting)
	{
		if (!m_allowed)
		{
			log::error << L"Script call failed; calls nested deeper than " << int32_t(MaxNesting) << Endl;
			return;
		}
		++t_nesting;
		if (m_context->m_depth++ == 0)
			m_context->armBudget();
	}

	~Call()
	{
		if (m_context->m_state)
			lua_settop(m_context->m_state, m_top);
		if (!m_allowed)
			return;
		--t_nesting;
		if (--m_context->m_depth == 0)
		{
			// May destroy the context: nothing touches it afterwards.
			Ref<ScriptContextLua> keptAlive = std::move(m_context->m_keptAlive);
		}
	}

	Call(const Call&) = delete;
	Call& operator=(const Call&) = delete;

	bool allowed() const { return m_allowed; }

private:
	ScriptContextLua* m_context;
	int m_top;
	bool m_allowed;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.ScriptContextLua", ScriptContextLua, IScriptContext)

ScriptContextLua::ScriptContextLua() = default;

ScriptContextLua::~ScriptContextLua()
{
	// Taken out first: objects released by the collector while the state closes may call back.
	if (lua_State* state = std::exchange(m_state, nullptr))
	{
		try
		{
			lua_close(state);
		}
		catch (...)
		{
		}
	}
	m_classes.clear();
}

bool ScriptContextLua::create(const RefArray<IScriptClass>& classes)
{
	if (m_state)
		return false;
	m_state = luaL_newstate();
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

	// No file access, and no userdata with finalizers written in Lua: the collector runs those with the hook off.
	for (const char* name : { "dofile", "loadfile", "newproxy" })
	{
		lua_pushnil(L);
		lua_setfield(L, LUA_GLOBALSINDEX, name);
	}
	// Text chunks only: bytecode is not checked by the loader.
	for (const char* name : { "load", "loadstring" })
	{
		lua_getfield(L, LUA_GLOBALSINDEX, name);
		lua_pushcclosure(L, &ScriptContextLua::loadTextOnly, 1);
		lua_setfield(L, LUA_GLOBALSINDEX, name);
	}
	if (luaL_loadbufferx(L, s_sandboxSource, sizeof(s_sandboxSource) - 1, "=sandbox", "t") != 0 || lua_pcall(L, 0, 0, 0) != 0)
	{
		writePanic(errorText(L, -1));
		return false;
	}

	lua_pushlightuserdata(L, const_cast<char*>(&s_contextKey));
	lua_pushlightuserdata(L, this);
	lua_rawset(L, LUA_REGISTRYINDEX);

	// One metatable for every object userdata; hidden from getmetatable so scripts cannot call __gc.
	lua_createtable(L, 0, 2);
	lua_pushlightuserdata(L, this);
	lua_pushcclosure(L, &ScriptContextLua::releaseObject, 1);
	lua_setfield(L, -2, "__gc");
	lua_pushboolean(L, 0);
	lua_setfield(L, -2, "__metatable");
	m_objectMetatableRef = luaL_ref(L, LUA_REGISTRYINDEX);

	m_hookBudget = InstructionLimit / HookInterval;
	m_budgetSpent = false;
	lua_sethook(L, &ScriptContextLua::instructionHook, LUA_MASKCOUNT, HookInterval);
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
	if (!m_state)
		return failed;
	Call call(this);
	if (!call.allowed())
		return failed;
	// Script code runs only inside lua_pcall; what fails outside it (memory running out in the
	// API calls around it) unwinds to here as a foreign exception, and so does the panic handler.
	try
	{
		return body(m_state);
	}
	catch (const ScriptPanic&)
	{
	}
	catch (...)
	{
		writePanic(errorText(m_state, -1));
	}
	return failed;
}

void ScriptContextLua::pushName(const std::wstring& name)
{
	lua_State* L = m_state;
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

bool ScriptContextLua::pushGlobal(const std::wstring& name)
{
	lua_State* L = m_state;
	pushName(name);
	lua_rawget(L, LUA_GLOBALSINDEX);
	if (!lua_isnil(L, -1) || !lua_getmetatable(L, LUA_GLOBALSINDEX))
		return true;
	// Not set, and the script gave its globals metamethods: they run protected like any other
	// script code.
	lua_pop(L, 2);
	lua_pushcfunction(L, &readGlobal);
	pushText(L, name);
	if (lua_pcall(L, 1, 1, 0) != 0)
	{
		writePanic(errorText(L, -1));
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
			pushName(name);
			pushValue(value);
			lua_rawset(L, LUA_GLOBALSINDEX);
			return true;
		}
		lua_pop(L, 1);
		lua_pushcfunction(L, &writeGlobal);
		pushText(L, name);
		pushValue(value);
		if (lua_pcall(L, 2, 0, 0) != 0)
			writePanic(errorText(L, -1));
		return true;
	});
}

Any ScriptContextLua::getGlobal(const std::wstring& name)
{
	return guarded(Any(), [&](lua_State* L) {
		return pushGlobal(name) ? toValue(-1) : Any();
	});
}

bool ScriptContextLua::executeScript(const std::wstring& script, bool compileOnly, IErrorCallback* errorCallback)
{
	return guarded(false, [&](lua_State* L) {
		// The text names its own chunk, so Lua's messages show the start of its first line.
		const std::string text = toUtf8(script);
		const int status = luaL_loadbufferx(L, text.data(), text.size(), text.c_str(), "t");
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
		// A failure of the top level is not reported and leaves the result as it is.
		if (!compileOnly)
			lua_pcall(L, 0, 0, 0);
		return true;
	});
}

bool ScriptContextLua::haveFunction(const std::wstring& name)
{
	return guarded(false, [&](lua_State* L) {
		return pushGlobal(name) && !lua_isnil(L, -1);
	});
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
			log::error << L"Script call \"" << name << L"\" failed; too many arguments" << Endl;
			return Any();
		}
		if (!pushGlobal(name) || lua_isnil(L, -1))
			return Any();
		if (withSelf)
			pushObject(self);
		for (uint32_t i = 0; i < argc; ++i)
			pushValue(argv[i]);
		if (lua_pcall(L, int(argc) + (withSelf ? 1 : 0), 1, 0) != 0)
		{
			writePanic(errorText(L, -1));
			return Any();
		}
		return toValue(-1);
	});
}

void ScriptContextLua::pushValue(const Any& value)
{
	lua_State* L = m_state;
	switch (value.getType())
	{
	case Any::AtBoolean:
		lua_pushboolean(L, value.getBoolean() ? 1 : 0);
		break;
	case Any::AtInteger:
		lua_pushnumber(L, double(value.getInteger()));
		break;
	case Any::AtFloat:
		lua_pushnumber(L, double(value.getFloat()));
		break;
	case Any::AtString:
		pushText(L, value.getWideString());
		break;
	case Any::AtObject:
		pushObject(value.getObjectPointer());
		break;
	default:
		lua_pushnil(L);
		break;
	}
}

void ScriptContextLua::pushObject(Object* object)
{
	lua_State* L = m_state;
	const RegisteredClass* objectClass = nullptr;
	if (object)
	{
		// Exact type only: an object of a class without its own script class stays out of scripts.
		const TypeInfo* type = &object->getTypeInfo();
		for (const RegisteredClass& registered : m_classes)
		{
			if (registered.exportType == type)
			{
				objectClass = &registered;
				break;
			}
		}
	}
	if (!objectClass)
	{
		lua_pushnil(L);
		return;
	}

	lua_createtable(L, 0, 1);
	lua_rawgeti(L, LUA_REGISTRYINDEX, objectClass->tableRef);
	lua_setmetatable(L, -2);

	// The reference is taken only once the userdata stands, so a failing allocation leaks nothing.
	auto** box = static_cast<Object**>(lua_newuserdata(L, sizeof(Object*)));
	*box = nullptr;
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_objectMetatableRef);
	lua_setmetatable(L, -2);
	object->addReference();
	*box = object;
	lua_rawseti(L, -2, InstanceKey);
}

Any ScriptContextLua::toValue(int32_t index)
{
	lua_State* L = m_state;
	switch (lua_type(L, index))
	{
	case LUA_TNUMBER:
		return Any(toFloat(lua_tonumber(L, index)));
	case LUA_TSTRING:
		if (lua_isnumber(L, index))
			return Any(toFloat(lua_tonumber(L, index)));
		return Any(toWide(L, index));
	case LUA_TBOOLEAN:
		return Any(lua_toboolean(L, index) != 0);
	case LUA_TTABLE:
		if (Object* object = toObject(index))
			return Any(object);
		return Any();
	default:
		return Any();
	}
}

Object* ScriptContextLua::toObject(int32_t index)
{
	lua_State* L = m_state;
	if (index < 0 && index > LUA_REGISTRYINDEX)
		index = lua_gettop(L) + index + 1;
	if (lua_type(L, index) != LUA_TTABLE)
		return nullptr;

	// Raw reads only: the class chain would answer a missing key with a by-name closure. The
	// userdata must be one of ours; a script can put any value under the key.
	Object* object = nullptr;
	lua_rawgeti(L, index, InstanceKey);
	if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1))
	{
		lua_rawgeti(L, LUA_REGISTRYINDEX, m_objectMetatableRef);
		if (lua_rawequal(L, -1, -2) && lua_objlen(L, -3) == sizeof(Object*))
			object = *static_cast<Object**>(lua_touserdata(L, -3));
		lua_pop(L, 2);
	}
	lua_pop(L, 1);
	return object;
}

uint32_t ScriptContextLua::toArguments(int32_t first, Any* argv, const wchar_t* methodName)
{
	const int32_t count = lua_gettop(m_state) - first + 1;
	if (count <= 0)
		return 0;
	if (count > int32_t(MaxArguments))
		warnExtraArguments(methodName, count);
	const uint32_t taken = count > int32_t(MaxArguments) ? MaxArguments : uint32_t(count);
	for (uint32_t i = 0; i < taken; ++i)
		argv[i] = toValue(first + int32_t(i));
	return taken;
}

void ScriptContextLua::keepAliveDuringCall()
{
	// Outside a call (the state closing in the destructor) there is nothing to keep.
	if (m_depth > 0 && !m_keptAlive)
		m_keptAlive = this;
}

void ScriptContextLua::armBudget()
{
	m_hookBudget = InstructionLimit / HookInterval;
	if (m_budgetSpent)
	{
		lua_sethook(m_state, &ScriptContextLua::instructionHook, LUA_MASKCOUNT, HookInterval);
		m_budgetSpent = false;
	}
}

ScriptContextLua* ScriptContextLua::fromState(lua_State* state)
{
	lua_pushlightuserdata(state, const_cast<char*>(&s_contextKey));
	lua_rawget(state, LUA_REGISTRYINDEX);
	auto* context = static_cast<ScriptContextLua*>(lua_touserdata(state, -1));
	lua_pop(state, 1);
	return context;
}

int ScriptContextLua::callMethod(lua_State* state)
{
	auto* context = static_cast<ScriptContextLua*>(lua_touserdata(state, lua_upvalueindex(2)));
	auto* scriptClass = static_cast<IScriptClass*>(lua_touserdata(state, lua_upvalueindex(3)));
	const uint32_t methodId = uint32_t(lua_tonumber(state, lua_upvalueindex(1)));
	Object* self = context->toObject(1);
	if (!self)
		return 0;
	Any argv[MaxArguments];
	const int32_t count = lua_gettop(state) - 1;
	const uint32_t argc = context->toArguments(2, argv, count > int32_t(MaxArguments) ? scriptClass->getMethodName(methodId).c_str() : L"");
	context->keepAliveDuringCall();
	const Any result = scriptClass->invoke(self, methodId, argc, argv);
	context->pushValue(result);
	return 1;
}

int ScriptContextLua::callByName(lua_State* state)
{
	auto* context = static_cast<ScriptContextLua*>(lua_touserdata(state, lua_upvalueindex(2)));
	auto* scriptClass = static_cast<IScriptClass*>(lua_touserdata(state, lua_upvalueindex(3)));
	Object* self = context->toObject(1);
	if (!self)
		return 0;
	const std::wstring methodName = toWide(state, lua_upvalueindex(1));
	Any argv[MaxArguments];
	const uint32_t argc = context->toArguments(2, argv, methodName.c_str());
	context->keepAliveDuringCall();
	const Any result = scriptClass->invokeByName(self, methodName, argc, argv);
	context->pushValue(result);
	return 1;
}

int ScriptContextLua::indexFallback(lua_State* state)
{
	size_t length = 0;
	const char* name = "";
	const int keyType = lua_type(state, 2);
	if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER)
		name = lua_tolstring(state, 2, &length);
	lua_pushlstring(state, name, length);
	lua_pushvalue(state, lua_upvalueindex(1));
	lua_pushvalue(state, lua_upvalueindex(2));
	lua_pushcclosure(state, &ScriptContextLua::callByName, 3);
	return 1;
}

int ScriptContextLua::callConstructor(lua_State* state)
{
	auto* context = static_cast<ScriptContextLua*>(lua_touserdata(state, lua_upvalueindex(1)));
	auto* scriptClass = static_cast<IScriptClass*>(lua_touserdata(state, lua_upvalueindex(2)));
	if (lua_type(state, 1) != LUA_TTABLE)
		return 0;
	Any argv[MaxArguments];
	const uint32_t argc = context->toArguments(2, argv, L"new");
	context->keepAliveDuringCall();
	const Ref<Object> object = scriptClass->construct(argc, argv);
	context->pushObject(object);
	return 1;
}

int ScriptContextLua::releaseObject(lua_State* state)
{
	if (lua_type(state, 1) != LUA_TUSERDATA || lua_objlen(state, 1) != sizeof(Object*))
		return 0;
	// The object may hold the last reference to this context.
	static_cast<ScriptContextLua*>(lua_touserdata(state, lua_upvalueindex(1)))->keepAliveDuringCall();
	auto** box = static_cast<Object**>(lua_touserdata(state, 1));
	// Cleared first: the userdata may still be reached (a finalized value kept by a weak table).
	if (Object* object = std::exchange(*box, nullptr))
		object->release();
	return 0;
}

int ScriptContextLua::loadTextOnly(lua_State* state)
{
	// load(chunk [, chunkname [, mode]]) with the mode forced to text.
	if (lua_gettop(state) < 3)
		lua_settop(state, 3);
	lua_pushliteral(state, "t");
	lua_replace(state, 3);
	lua_pushvalue(state, lua_upvalueindex(1));
	lua_insert(state, 1);
	lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
	return lua_gettop(state);
}

int ScriptContextLua::panic(lua_State* state)
{
	writePanic(errorText(state, -1));
	throw ScriptPanic();
}

void ScriptContextLua::instructionHook(lua_State* state, lua_Debug*)
{
	ScriptContextLua* context = fromState(state);
	if (!context)
		return;
	if (!context->m_budgetSpent)
	{
		if (--context->m_hookBudget > 0)
			return;
		// From now on every instruction fails, so a script that catches the error cannot go on.
		context->m_budgetSpent = true;
		lua_sethook(state, &ScriptContextLua::instructionHook, LUA_MASKCOUNT, 1);
	}
	luaL_error(state, "script stopped after %d instructions", int(InstructionLimit));
}

}
