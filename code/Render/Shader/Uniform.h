/*
 * Declares a source node that holds a parameter's name and type. Users read them through the
 * getters, while serialize can change them.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/NodeEnums.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A named shader parameter.
class Uniform : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Uniform();

	explicit Uniform(const std::wstring& parameterName);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getParameterName() const { return m_parameterName; }

	ParameterType getType() const { return m_type; }

private:
	std::wstring m_parameterName = L"";
	// The type a node has when its data gives none.
	ParameterType m_type = PtScalar;
};

}
