/*
 * Picks the script class for a native type by counting steps along base chains, and makes contexts
 * that draw on one shared memory budget. The registered classes feed both the lookup and each new
 * context, so a class has to be registered before createContext for that context to get it.
 */
#include <limits>
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/Lua/ScriptMemory.h"

namespace korvane::script
{
namespace
{

uint32_t baseCount(const TypeInfo& type)
{
	uint32_t count = 0;
	for (const TypeInfo* base = type.getBase(); base; base = base->getBase())
		++count;
	return count;
}

uint32_t distance(const TypeInfo& type, const TypeInfo& classType)
{
	uint32_t steps = 0;
	for (const TypeInfo* current = &type; current; current = current->getBase(), ++steps)
	{
		if (current == &classType)
			return steps;
	}
	// A type two bases deep against an unrelated class one base deep gives 2 + 1 = 3, while a real
	// base is at most 2 steps away.
	return baseCount(type) + baseCount(classType);
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.script.ScriptManagerLua", 0, ScriptManagerLua, IScriptManager)

ScriptManagerLua::ScriptManagerLua()
	: ScriptManagerLua(MemoryLimit)
{
}

ScriptManagerLua::ScriptManagerLua(size_t memoryLimit)
	: m_memory(std::make_shared<ScriptMemory>(memoryLimit))
{
}

ScriptManagerLua::~ScriptManagerLua() = default;

void ScriptManagerLua::registerClass(IScriptClass* scriptClass)
{
	m_classes.push_back(scriptClass);
}

Ref<IScriptClass> ScriptManagerLua::findScriptClass(const TypeInfo& type) const
{
	IScriptClass* best = nullptr;
	uint32_t bestDistance = std::numeric_limits<uint32_t>::max();
	for (IScriptClass* scriptClass : m_classes)
	{
		if (!scriptClass)
			continue;
		const uint32_t d = distance(type, scriptClass->getExportType());
		// The first class is taken at any distance, so the result is null only when none is
		// registered.
		if (!best || d < bestDistance)
		{
			best = scriptClass;
			bestDistance = d;
		}
	}
	return best;
}

Ref<IScriptContext> ScriptManagerLua::createContext()
{
	Ref<ScriptContextLua> context = new ScriptContextLua();
	if (!context || !context->create(m_classes, m_memory))
		return nullptr;
	return context;
}

size_t ScriptManagerLua::getMemoryUsed() const
{
	return m_memory->used();
}

void ScriptManagerLua::finishClosing()
{
	m_memory->finishClosing();
}

}
