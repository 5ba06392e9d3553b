#pragma once

#include <cstdint>
#include "Core/Settings/TypedPropertyValue.h"

namespace korvane
{

//! A signed 32-bit number; 0 unless told otherwise.
class PropertyInteger : public TypedPropertyValue<PropertyInteger, int32_t>
{
	KORVANE_RTTI_CLASS;

public:
	explicit PropertyInteger(const int32_t& value = 0)
	:	TypedPropertyValue(value)
	{
	}
};

}
