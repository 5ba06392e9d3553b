#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/NodeEnums.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! CaseTrue when Input compares to Reference by the operator, else CaseFalse.
class Conditional : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Conditional();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	BranchMode getBranch() const { return m_branch; }

	CompareOperator getOperator() const { return m_operator; }

private:
	BranchMode m_branch = BrAuto;
	CompareOperator m_operator = CoLess;
};

}
