/*
 * Holds a text setting through TypedPropertyValue, so a value that cannot be read from a file
 * becomes empty.
 */
#pragma once

#include <string>
#include "Core/Settings/TypedPropertyValue.h"

namespace korvane
{

//! Text; empty unless told otherwise.
class PropertyString : public TypedPropertyValue<PropertyString, std::wstring>
{
	KORVANE_RTTI_CLASS;

public:
	explicit PropertyString(const std::wstring& value = std::wstring())
	:	TypedPropertyValue(value)
	{
	}
};

}
