/*
 * Logs the two type mismatches the binder templates detect; both only report, and the caller then
 * substitutes null or void.
 */
#include "Core/Log/Log.h"
#include "Script/AutoScriptBinders.h"

namespace korvane::script::detail
{

void warnArgumentType(const Object* object, const TypeInfo& expected)
{
	log::warning << L"Script argument passed as nil; object of type \"" << core::getTypeNameOrNull(object)
		<< L"\" is not a \"" << expected.getName() << L"\"" << Endl;
}

void warnCallType(const wchar_t* methodName, const Object* object, const TypeInfo& expected)
{
	// Unlike in warnArgumentType, the object may be null here: asBound also reports a call on
	// none.
	log::warning << L"Script call \"" << methodName << L"\" failed; object of type \"" << core::getTypeNameOrNull(object)
		<< L"\" is not a \"" << expected.getName() << L"\"" << Endl;
}

}
