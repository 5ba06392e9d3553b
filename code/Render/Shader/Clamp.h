/*
 * Declares a node whose two limits are plain members, changed only through serialize().
 */
#pragma once

#include <cstdint>
#include <string>
#include "Render/Shader/ImmutableNode.h"

namespace korvane::render
{

//! Input limited to the range min to max.
class Clamp : public ImmutableNode
{
	KORVANE_RTTI_CLASS;

public:
	Clamp();

	std::wstring getInformation() const override;

	bool serialize(ISerializer& serializer) override;

	float getMin() const { return m_min; }

	float getMax() const { return m_max; }

private:
	// The default range is 0 to 1; a bound that cannot be read stays at its default.
	float m_min = 0.0f;
	float m_max = 1.0f;
};

}
