/*
 * Defines a node that compares two inputs by a stored operator and has a third input for the value
 * passed on. The three inputs are all required.
 */
#include "Render/Shader/Discard.h"

#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ L"Reference", false },
	{ L"Pass", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Discard", 0, Discard, ImmutableNode)

Discard::Discard()
:	ImmutableNode(InputPins, OutputPins)
{
}

std::wstring Discard::getInformation() const
{
	// The position in this table is the operator's value, so reordering either would show the
	// wrong sign. The range check keeps other values from indexing it and returns empty text.
	static const wchar_t* const texts[] = { L"<", L"<=", L"=", L"<>", L">", L">=" };
	return (m_operator >= CoLess && m_operator <= CoGreaterEqual) ? texts[m_operator] : std::wstring();
}

bool Discard::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	serializer >> EnumMember<CompareOperator>(L"operator", m_operator, CompareOperatorKeys);
	return true;
}

}
