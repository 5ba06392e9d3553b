#pragma once

#include "Core/RefArray.h"
#include "Script/IScriptClass.h"
#include "Script/IScriptManager.h"

namespace korvane::script
{

/*! The script manager on LuaJIT: keeps the registered classes in registration order and makes
 * contexts, each with a Lua state of its own. Made by name from "Script.Type".
 */
class ScriptManagerLua : public IScriptManager
{
	KORVANE_RTTI_CLASS;

public:
	void registerClass(IScriptClass* scriptClass) override;

	/*! The class whose export type is the type or its nearest base; among unrelated classes the one
	 * with the shortest base chains. On equal distances the class registered first.
	 */
	Ref<IScriptClass> findScriptClass(const TypeInfo& type) const override;

	Ref<IScriptContext> createContext() override;

private:
	RefArray<IScriptClass> m_classes;
};

}
