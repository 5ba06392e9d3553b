/*
 * Describes a box-shaped source whose box and value ranges are set in code or by serialize and
 * then read by the const emit.
 */
#pragma once

#include "Spray/Source.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

//! Particles anywhere in a box, leaving in random directions.
class BoxSource : public Source
{
	KORVANE_RTTI_CLASS;

public:
	void setBox(const Vector4& position, const Vector4& extent)
	{
		m_position = position;
		m_extent = extent;
	}

	bool serialize(ISerializer& serializer) override;

	void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const override;

	SourceRanges& ranges() { return m_ranges; }

private:
	Vector4 m_position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	// Full edge lengths, not half: the default is a unit cube around the position.
	Vector4 m_extent = Vector4(1.0f, 1.0f, 1.0f, 0.0f);
	SourceRanges m_ranges;
};

}
