#pragma once

#include <cstddef>
#include <memory>
#include "Core/RefArray.h"
#include "Script/IScriptClass.h"
#include "Script/IScriptManager.h"

namespace korvane::script
{

class ScriptMemory;

/*! The script manager on LuaJIT: keeps the registered classes in registration order and makes
 * contexts, each with a Lua state of its own. Made by name from "Script.Type". The states of all
 * its contexts share one script memory (ScriptMemory): at most MemoryLimit bytes together, the
 * states let go of counted until they are closed, off the thread that let go of them.
 */
class ScriptManagerLua : public IScriptManager
{
	KORVANE_RTTI_CLASS;

public:
	/*! Bytes the states of all the manager's contexts may hold together, a level's scripts in the
	 * game: eight states at their own limit. The scripts of a level as content makes them hold a few
	 * megabytes.
	 */
	static constexpr size_t MemoryLimit = size_t(512) << 20;

	ScriptManagerLua();

	//! A manager whose contexts may hold `memoryLimit` bytes together.
	explicit ScriptManagerLua(size_t memoryLimit);

	~ScriptManagerLua() override;

	void registerClass(IScriptClass* scriptClass) override;

	/*! The class whose export type is the type or its nearest base; among unrelated classes the one
	 * with the shortest base chains. On equal distances the class registered first.
	 */
	Ref<IScriptClass> findScriptClass(const TypeInfo& type) const override;

	Ref<IScriptContext> createContext() override;

	//! Bytes the states of the manager's contexts hold, those let go of and not yet closed included.
	size_t getMemoryUsed() const;

	//! Returns once every state let go of before has been closed.
	void finishClosing();

private:
	RefArray<IScriptClass> m_classes;
	std::shared_ptr<ScriptMemory> m_memory;
};

}
