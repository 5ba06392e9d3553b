#pragma once

#include <string>
#include <vector>
#include "Core/Serialization/VectorMember.h"
#include "Core/Settings/TypedPropertyValue.h"

namespace korvane
{

//! A list of strings, each stored as an "item"; empty unless told otherwise.
class PropertyStringArray : public TypedPropertyValue<PropertyStringArray, std::vector<std::wstring>, VectorMember<std::wstring>>
{
	KORVANE_RTTI_CLASS;

public:
	explicit PropertyStringArray(const std::vector<std::wstring>& value = std::vector<std::wstring>())
	:	TypedPropertyValue(value)
	{
	}
};

}
