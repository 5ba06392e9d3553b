#pragma once

#include "Core/Settings/TypedPropertyValue.h"

namespace korvane
{

//! A flag; false unless told otherwise.
class PropertyBoolean : public TypedPropertyValue<PropertyBoolean, bool>
{
	KORVANE_RTTI_CLASS;

public:
	explicit PropertyBoolean(const bool& value = false)
	:	TypedPropertyValue(value)
	{
	}
};

}
