/*
 * Holds the centre, radius range and shared ranges that each emit call draws from; emit is const,
 * so one source can serve several emitter instances.
 */
#pragma once

#include "Spray/Source.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

//! Particles on a shell around a centre, leaving outwards.
class SphereSource : public Source
{
	KORVANE_RTTI_CLASS;

public:
	void setSphere(const Vector4& position, const Range& radius)
	{
		m_position = position;
		m_radius = radius;
	}

	bool serialize(ISerializer& serializer) override;

	void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const override;

	SourceRanges& ranges() { return m_ranges; }

private:
	// The w of 1 makes this a point, so the transform's translation applies to it.
	Vector4 m_position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Range m_radius{ 1.0f, 2.0f };
	SourceRanges m_ranges;
};

}
