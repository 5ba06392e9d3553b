/*
 * Declares a node that supplies a fixed number to the graph and shows it as its summary.
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! A constant float.
class Scalar : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Scalar();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	float getValue() const { return m_value; }

private:
	// Used when the stored node has no readable value.
	float m_value = 0.0f;
};

}
