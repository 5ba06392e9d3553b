/*
 * Describes a flat source by its centre, two axes and normal, plus the shared value ranges; the
 * four vectors are stored independently of one another.
 */
#pragma once

#include "Spray/Source.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

//! Particles on a parallelogram spanned by two axes, leaving along its normal.
class QuadSource : public Source
{
	KORVANE_RTTI_CLASS;

public:
	void setQuad(const Vector4& center, const Vector4& axis1, const Vector4& axis2, const Vector4& normal)
	{
		m_center = center;
		m_axis1 = axis1;
		m_axis2 = axis2;
		m_normal = normal;
	}

	bool serialize(ISerializer& serializer) override;

	void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const override;

	SourceRanges& ranges() { return m_ranges; }

private:
	Vector4 m_center = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Vector4 m_axis1 = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
	Vector4 m_axis2 = Vector4(0.0f, 0.0f, 1.0f, 0.0f);
	// Not derived from the axes, so changing those leaves the emission direction as it was.
	Vector4 m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
	SourceRanges m_ranges;
};

}
