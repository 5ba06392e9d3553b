#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

/*! An instance of the type the settings name, kept only when it is a T. The type registry writes
 * its own line for a missing or abstract type; a type of another kind gives none silently.
 */
template <typename T>
korvane::Ref<T> createByName(const std::wstring& typeName)
{
	return korvane::checkedCast<T>(korvane::TypeInfo::createInstanceByName(typeName));
}

}
