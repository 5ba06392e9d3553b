/*
 * Implements a node that carries its component pattern as a string. The pattern comes from the
 * constructor or from serialize and is handed out unchanged; nothing here parses it.
 */
#include "Render/Shader/Swizzle.h"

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

// The default constructor leaves the pattern at the "xyzw" set in the class, which serialize may
// then replace.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Swizzle", 0, Swizzle, ImmutableNode)

Swizzle::Swizzle()
:	ImmutableNode(InputPins, OutputPins)
{
}

Swizzle::Swizzle(const std::wstring& swizzle)
:	ImmutableNode(InputPins, OutputPins)
,	m_swizzle(swizzle)
{
}

std::wstring Swizzle::getInformation() const
{
	return m_swizzle;
}

bool Swizzle::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> Member<std::wstring>(L"swizzle", m_swizzle);
	return true;
}

}
