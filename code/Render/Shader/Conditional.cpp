/*
 * Defines a four-input node that selects between two cases by a stored comparison. The operator
 * and the branch mode are settings saved with the node, while the compared values and both cases
 * arrive through pins.
 */
#include "Render/Shader/Conditional.h"

#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane::render
{
namespace
{

const ImmutableNode::InputPinDesc InputPins[] = {
	{ L"Input", false },
	{ L"Reference", false },
	{ L"CaseTrue", false },
	{ L"CaseFalse", false },
	{ nullptr, false }
};

const wchar_t* const OutputPins[] = { L"Output", nullptr };

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.Conditional", 1, Conditional, ImmutableNode)

Conditional::Conditional()
:	ImmutableNode(InputPins, OutputPins)
{
}

std::wstring Conditional::getInformation() const
{
	// Indexed by the operator's value, so the order must match CompareOperator; a value outside
	// the range gives empty text instead of an index past the table.
	static const wchar_t* const texts[] = { L"<", L"<=", L"=", L"<>", L">", L">=" };
	return (m_operator >= CoLess && m_operator <= CoGreaterEqual) ? texts[m_operator] : std::wstring();
}

bool Conditional::serialize(ISerializer& serializer)
{
	if (!ImmutableNode::serialize(serializer))
		return false;
	// A member that cannot be read keeps its value and the node reads on.
	if (serializer.getVersion() >= 1)
	{
		// Data of version 0 skips this, so a new node keeps BrAuto.
		serializer >> EnumMember<BranchMode>(L"branch", m_branch, BranchModeKeys);
	}
	serializer >> EnumMember<CompareOperator>(L"operator", m_operator, CompareOperatorKeys);
	return true;
}

}
