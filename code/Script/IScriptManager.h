#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::script
{

class IScriptClass;
class IScriptContext;

/*! The process's registry of native classes that scripts see, and the maker of script contexts.
 * Classes are registered at start-up, before the contexts that should know them are made.
 */
class IScriptManager : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual void registerClass(IScriptClass* scriptClass) = 0;

	//! The registered class nearest to the type; null when none is registered.
	virtual Ref<IScriptClass> findScriptClass(const TypeInfo& type) const = 0;

	//! A new context that knows every class registered so far, or null.
	virtual Ref<IScriptContext> createContext() = 0;
};

}
