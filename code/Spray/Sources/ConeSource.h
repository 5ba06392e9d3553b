/*
 * Describes a cone-shaped source: apex, normal, two spread angles and the shared value ranges, all
 * kept as given and evaluated only when emit runs.
 */
#pragma once

#include <numbers>
#include "Spray/Source.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

//! Particles at an apex, leaving along the normal spread by two angles.
class ConeSource : public Source
{
	KORVANE_RTTI_CLASS;

public:
	void setCone(const Vector4& position, const Vector4& normal, float angle1, float angle2)
	{
		m_position = position;
		m_normal = normal;
		// Both angles are in radians; the first spreads along the transform's x axis, the second
		// along its z axis.
		m_angle1 = angle1;
		m_angle2 = angle2;
	}

	bool serialize(ISerializer& serializer) override;

	void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const override;

	SourceRanges& ranges() { return m_ranges; }

private:
	Vector4 m_position = Vector4(0.0f, 0.0f, 0.0f, 1.0f);
	Vector4 m_normal = Vector4(0.0f, 1.0f, 0.0f, 0.0f);
	float m_angle1 = std::numbers::pi_v<float>;
	float m_angle2 = std::numbers::pi_v<float>;
	SourceRanges m_ranges;
};

}
