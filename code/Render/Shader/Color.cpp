/*
 * Defines a node without inputs that outputs a stored colour. The null input table gives it an
 * input count of 0, and the colour comes from the constructor or from serialize().
 */
#include "Render/Shader/Color.h"

#include "Core/Io/StringOutputStream.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Color", 0, Color, ImmutableNode)

Color::Color()
:	ImmutableNode(nullptr, OutputPins)
{
}

Color::Color(const ColorRgba8& color)
:	ImmutableNode(nullptr, OutputPins)
,	m_color(color)
{
}

std::wstring Color::getInformation() const
{
	// The casts make each channel print as a number: opaque red gives "255, 0, 0, 255".
	return toString(uint32_t(m_color.r)) + L", " + toString(uint32_t(m_color.g)) + L", " + toString(uint32_t(m_color.b)) + L", " + toString(uint32_t(m_color.a));
}

bool Color::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<ColorRgba8>(L"color", m_color);
	return true;
}

}
