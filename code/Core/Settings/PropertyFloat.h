/*
 * Holds a float setting; storing, reading with fallback to 0 and typed access come from
 * TypedPropertyValue.
 */
#pragma once

#include "Core/Settings/TypedPropertyValue.h"

namespace korvane
{

//! A float; 0 unless told otherwise.
class PropertyFloat : public TypedPropertyValue<PropertyFloat, float>
{
	KORVANE_RTTI_CLASS;

public:
	explicit PropertyFloat(const float& value = 0.0f)
	:	TypedPropertyValue(value)
	{
	}
};

}
