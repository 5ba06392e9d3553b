/*
 * Describes a source that needs only a position besides the shared value ranges, both read by the
 * const emit.
 */
#pragma once

#include "Spray/Source.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

//! Particles at one point, leaving in random directions.
class PointSource : public Source
{
	KORVANE_RTTI_CLASS;

public:
	void setPosition(const Vector4& position) { m_position = position; }

	bool serialize(ISerializer& serializer) override;

	void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const override;

	SourceRanges& ranges() { return m_ranges; }

private:
	// w = 1 marks a point, so the transform's translation applies.
	Vector4 m_position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	SourceRanges m_ranges;
};

}
