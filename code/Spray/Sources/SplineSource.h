#pragma once

#include "Core/Memory/AlignedArray.h"
#include "Spray/Source.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

//! Particles along a cardinal spline through keyed values, at random or sequential times.
class SplineSource : public Source
{
	KORVANE_RTTI_CLASS;

public:
	//! More keys than this are refused when reading.
	static constexpr uint32_t MaxKeys = 4096;

	enum Mode
	{
		MdRandom = 0,
		MdSequential = 1
	};

	struct Key
	{
		float T = 0.0f;
		Vector4 value;

		bool serialize(ISerializer& serializer);
	};

	bool serialize(ISerializer& serializer) override;

	//! Nothing without keys.
	void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const override;

	//! The spline's value at time t (clamped to the keys' span); needs at least one key.
	Vector4 evaluate(float t) const;

	SourceRanges& ranges() { return m_ranges; }

	void addKey(float T, const Vector4& value) { m_keys.push_back(Key{ T, value }); }

	void setMode(Mode mode, float sequentialSpeed)
	{
		m_mode = mode;
		m_sequentialSpeed = sequentialSpeed;
	}

private:
	AlignedArray<Key> m_keys;
	Mode m_mode = MdRandom;
	float m_sequentialSpeed = 1.0f;
	SourceRanges m_ranges;
};

}
