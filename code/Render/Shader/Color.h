/*
 * Declares an input-free node that holds one colour and hands it out by value.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Core/Math/ColorRgba8.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A constant colour.
class Color : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Color();

	explicit Color(const ColorRgba8& color);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	ColorRgba8 getColor() const { return m_color; }

private:
	// Without a constructor argument this starts as ColorRgba8's own default.
	ColorRgba8 m_color;
};

}
