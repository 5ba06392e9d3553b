#include <cmath>
#include <limits>
#include <utility>
#include <lua.hpp>
#include "Core/Log/Log.h"
#include "Script/IScriptClass.h"
#include "Script/Lua/CallLimits.h"
#include "Script/Lua/LuaText.h"
#include "Script/Lua/ScriptContextLua.h"

// How values cross between Lua and native code, and the closures through which scripts call native methods.
namespace korvane::script
{
namespace
{

//! A Lua number as a 32-bit float; beyond the float range it becomes an infinity.
float toFloat(double value)
{
	if (std::fabs(value) <= double(std::numeric_limits<float>::max()) || std::isnan(value))
		return float(value);
	return value > 0.0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
}

void warnExtraArguments(const std::wstring& methodName, int32_t count)
{
	ScriptLog::write(ScriptLog::Stream::Warning, L"Script call \"" + methodName + L"\" takes at most " + std::to_wstring(ScriptContextLua::MaxArguments) +
		L" arguments; " + std::to_wstring(count - int32_t(ScriptContextLua::MaxArguments)) + L" ignored");
}

}

//! The userdata of a native object in Lua: its reference, and its links among those of its context.
struct ScriptContextLua::ObjectBox
{
	Object* object;
	ObjectBox* previous;
	ObjectBox* next;
};

void ScriptContextLua::pushValue(lua_State* L, const Any& value)
{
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
		pushObject(L, value.getObjectPointer());
		break;
	default:
		lua_pushnil(L);
		break;
	}
}

void ScriptContextLua::pushObject(lua_State* L, Object* object)
{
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
	auto* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
	*box = ObjectBox{ nullptr, nullptr, nullptr };
	lua_rawgeti(L, LUA_REGISTRYINDEX, m_objectMetatableRef);
	lua_setmetatable(L, -2);
	object->addReference();
	*box = ObjectBox{ object, nullptr, m_objects };
	if (m_objects)
		m_objects->previous = box;
	m_objects = box;
	lua_rawseti(L, -2, InstanceKey);
}

Any ScriptContextLua::toValue(lua_State* L, int32_t index)
{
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
		if (Object* object = toObject(L, index))
			return Any(object);
		return Any();
	default:
		return Any();
	}
}

Object* ScriptContextLua::toObject(lua_State* L, int32_t index)
{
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
		if (lua_rawequal(L, -1, -2) && lua_objlen(L, -3) == sizeof(ObjectBox))
			object = static_cast<ObjectBox*>(lua_touserdata(L, -3))->object;
		lua_pop(L, 2);
	}
	lua_pop(L, 1);
	return object;
}

uint32_t ScriptContextLua::toArguments(lua_State* L, int32_t first, Any* argv, const wchar_t* methodName)
{
	const int32_t count = lua_gettop(L) - first + 1;
	if (count <= 0)
		return 0;
	if (count > int32_t(MaxArguments))
		warnExtraArguments(methodName, count);
	const uint32_t taken = count > int32_t(MaxArguments) ? MaxArguments : uint32_t(count);
	// Charged before anything is converted: a long text costs the native side far more than the script.
	int64_t textBytes = 0;
	for (uint32_t i = 0; i < taken; ++i)
	{
		if (lua_type(L, first + int32_t(i)) == LUA_TSTRING)
			textBytes += int64_t(lua_objlen(L, first + int32_t(i)));
	}
	if (textBytes > 0)
		chargeWork(L, textBytes);
	for (uint32_t i = 0; i < taken; ++i)
		argv[i] = toValue(L, first + int32_t(i));
	return taken;
}

template <typename Body>
int ScriptContextLua::callNative(lua_State* L, Body&& body)
{
	// Builtins call natives too, without running an instruction: each call is checked.
	chargeCall(L, 1);
	keepAliveDuringCall();
	lua_State* outer = std::exchange(m_running, L);
	Any result;
	try
	{
		result = body();
	}
	catch (...)
	{
		m_running = outer;
		throw;
	}
	m_running = outer;
	if (result.getType() == Any::AtString)
		chargeWork(L, int64_t(result.getWideString().size()));
	pushValue(L, result);
	return 1;
}

void ScriptContextLua::keepAliveDuringCall()
{
	// Outside a call (the state closing in the destructor) there is nothing to keep.
	if (m_depth > 0 && !m_keptAlive)
		m_keptAlive = this;
}

int ScriptContextLua::callMethod(lua_State* state)
{
	auto* context = static_cast<ScriptContextLua*>(lua_touserdata(state, lua_upvalueindex(2)));
	auto* scriptClass = static_cast<IScriptClass*>(lua_touserdata(state, lua_upvalueindex(3)));
	const uint32_t methodId = uint32_t(lua_tonumber(state, lua_upvalueindex(1)));
	Object* self = context->toObject(state, 1);
	if (!self)
		return 0;
	Any argv[MaxArguments];
	const int32_t count = lua_gettop(state) - 1;
	const uint32_t argc = context->toArguments(state, 2, argv, count > int32_t(MaxArguments) ? scriptClass->getMethodName(methodId).c_str() : L"");
	return context->callNative(state, [&] { return scriptClass->invoke(self, methodId, argc, argv); });
}

int ScriptContextLua::callByName(lua_State* state)
{
	auto* context = static_cast<ScriptContextLua*>(lua_touserdata(state, lua_upvalueindex(2)));
	auto* scriptClass = static_cast<IScriptClass*>(lua_touserdata(state, lua_upvalueindex(3)));
	Object* self = context->toObject(state, 1);
	if (!self)
		return 0;
	// Any key a script reads becomes a name: its text is paid for as arguments are.
	chargeWork(state, int64_t(lua_objlen(state, lua_upvalueindex(1))));
	const std::wstring methodName = toWide(state, lua_upvalueindex(1));
	Any argv[MaxArguments];
	const uint32_t argc = context->toArguments(state, 2, argv, methodName.c_str());
	return context->callNative(state, [&] { return scriptClass->invokeByName(self, methodName, argc, argv); });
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
	const uint32_t argc = context->toArguments(state, 2, argv, L"new");
	return context->callNative(state, [&] { return Any(scriptClass->construct(argc, argv)); });
}

int ScriptContextLua::releaseObject(lua_State* state)
{
	if (lua_type(state, 1) != LUA_TUSERDATA || lua_objlen(state, 1) != sizeof(ObjectBox))
		return 0;
	auto* box = static_cast<ObjectBox*>(lua_touserdata(state, 1));
	// Let go of already (the context's end, or a finalized value kept by a weak table): the
	// context may be gone.
	if (!box->object)
		return 0;
	auto* context = static_cast<ScriptContextLua*>(lua_touserdata(state, lua_upvalueindex(1)));
	// The object may hold the last reference to this context.
	context->keepAliveDuringCall();
	(box->previous ? box->previous->next : context->m_objects) = box->next;
	if (box->next)
		box->next->previous = box->previous;
	// Cleared first: the userdata may still be reached.
	std::exchange(box->object, nullptr)->release();
	return 0;
}

void ScriptContextLua::releaseObjects()
{
	// Each unlinked before it is let go of: what its end does may push or release others.
	while (ObjectBox* box = m_objects)
	{
		m_objects = box->next;
		if (m_objects)
			m_objects->previous = nullptr;
		std::exchange(box->object, nullptr)->release();
	}
}

}
