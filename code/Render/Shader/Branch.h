#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Two inputs and the name of a boolean shader parameter; no program is made from it.
class Branch : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Branch();

	explicit Branch(const std::wstring& parameterName);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getParameterName() const { return m_parameterName; }

private:
	std::wstring m_parameterName = L"";
};

}
