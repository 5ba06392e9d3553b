/*
 * Declares a source node that holds its constant by value, so later changes to the caller's vector
 * do not reach it.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Core/Math/Vector4.h"
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A constant four-component vector.
class Vector : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Vector();

	explicit Vector(const Vector4& value);

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	const Vector4& getValue() const { return m_value; }

private:
	Vector4 m_value;
};

}
