/*
 * Implements a summing node whose bounds are stored with it instead of arriving through pins. The
 * counter N is an output, so the expression wired to Input can depend on it.
 */
#include "Render/Shader/Sum.h"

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

const wchar_t* const OutputPins[] = { L"N", L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Sum", 0, Sum, ImmutableNode)

Sum::Sum()
:	ImmutableNode(InputPins, OutputPins)
{
}

std::wstring Sum::getInformation() const
{
	// Bounds 1 and 4 show as "1 -> 4".
	return toString(m_from) + L" -> " + toString(m_to);
}

bool Sum::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<int32_t>(L"from", m_from);
	serializer >> Member<int32_t>(L"to", m_to);
	// Only a failure of the base class makes the result false.
	return true;
}

}
