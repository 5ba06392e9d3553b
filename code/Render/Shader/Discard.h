#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/NodeEnums.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Keeps the pixel only when Input compares to Reference by the operator; Output is Pass.
class Discard : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Discard();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	CompareOperator getOperator() const { return m_operator; }

private:
	CompareOperator m_operator = CoLess;
};

}
