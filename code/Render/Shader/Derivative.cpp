/*
 * Defines a one-input node with a stored axis setting. The axis is serialized through a table of
 * named keys and also picks the information text.
 */
#include "Render/Shader/Derivative.h"

#include "Core/Serialization/EnumMember.h"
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

// Pairs each key name with its axis; the entry with a null name ends the table, so new axes go
// before it.
const EnumMember<Derivative::Axis>::Key AxisKeys[] = {
	{ L"DaX", Derivative::DaX },
	{ L"DaY", Derivative::DaY },
	{ nullptr, Derivative::DaX }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Derivative", 0, Derivative, ImmutableNode)

Derivative::Derivative()
:	ImmutableNode(InputPins, OutputPins)
{
}

std::wstring Derivative::getInformation() const
{
	// A value that is neither axis gives empty text.
	return m_axis == DaY ? L"f'(y)" : (m_axis == DaX ? L"f'(x)" : L"");
}

bool Derivative::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> EnumMember<Axis>(L"axis", m_axis, AxisKeys);
	return true;
}

}
