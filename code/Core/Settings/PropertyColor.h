/*
 * Wraps a ColorRgba8 as a settings value, with the shared behaviour coming from
 * TypedPropertyValue.
 */
#pragma once

#include "Core/Math/ColorRgba8.h"
#include "Core/Settings/TypedPropertyValue.h"

namespace korvane
{

//! A colour; opaque white unless told otherwise.
class PropertyColor : public TypedPropertyValue<PropertyColor, ColorRgba8>
{
	KORVANE_RTTI_CLASS;

public:
	// Also serves as the constructor's default argument, keeping both the same.
	static ColorRgba8 defaultValue() { return ColorRgba8(255, 255, 255, 255); }

	explicit PropertyColor(const ColorRgba8& value = defaultValue())
	:	TypedPropertyValue(value)
	{
	}
};

}
