/*
 * Declares a node that describes a parameter array by name, element type and length, with
 * read-only access to each.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/NodeEnums.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! One element, chosen by "Index", of a named shader parameter array.
class IndexedUniform : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	IndexedUniform();

	explicit IndexedUniform(const std::wstring& parameterName);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const std::wstring& getParameterName() const { return m_parameterName; }

	ParameterType getType() const { return m_type; }

	int32_t getLength() const { return m_length; }

private:
	std::wstring m_parameterName = L"";
	// Scalar until serialize() reads another type.
	ParameterType m_type = PtScalar;
	// Number of elements in the array; stays 0 until read, as neither constructor takes a length.
	int32_t m_length = 0;
};

}
