#pragma once

#include <atomic>
#include "Sound/IFilter.h"

namespace korvane::sound
{

/*! One-pole low-pass: y = x a + y' b with a = (1/rate) / (1/rate + 1/cutOff), b = 1 - a, one
 * history value per channel kept in the state so that consecutive blocks join without a seam.
 * The cut-off may be changed while the filter is attached (the music player sweeps it); the
 * mixer reads it once per block.
 */
class LowPassFilter : public IFilter
{
	KORVANE_RTTI_CLASS;

public:
	explicit LowPassFilter(float cutOff = 0.0f);

	void setCutOff(float cutOff) { m_cutOff.store(cutOff, std::memory_order_relaxed); }

	float getCutOff() const { return m_cutOff.load(std::memory_order_relaxed); }

	Ref<IFilterState> createInstance() const override;

	void apply(const ISoundMixer* mixer, IFilterState* state, SampleBlock& block) const override;

	bool serialize(ISerializer& serializer) override;

private:
	std::atomic<float> m_cutOff;
};

}
