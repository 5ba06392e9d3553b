/*
 * Defines a one-input node whose two bounds are settings stored with the node, not pins.
 */
#include "Render/Shader/Clamp.h"

#include "Core/Io/StringOutputStream.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Clamp", 0, Clamp, ImmutableNode)

Clamp::Clamp()
:	ImmutableNode(InputPins, OutputPins)
{
}

std::wstring Clamp::getInformation() const
{
	// Bounds of 2 and 5 show as the two numbers with " - " between them, lower bound first.
	return toString(m_min) + L" - " + toString(m_max);
}

bool Clamp::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<float>(L"min", m_min);
	// Read independently of "min", so either bound can be missing without affecting the other.
	serializer >> Member<float>(L"max", m_max);
	return true;
}

}
