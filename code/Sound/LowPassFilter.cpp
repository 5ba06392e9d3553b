/*
 * Smooths each channel of a block in place with a one-pole recursion. The coefficients are worked
 * out anew for each block from its sample rate and the current cut-off, while the last output of
 * each channel passes from block to block through the state.
 */
#include <algorithm>
#include "Core/Serialization/ISerializer.h"
#include "Sound/LowPassFilter.h"

namespace korvane::sound
{
namespace
{

class LowPassFilterState : public IFilterState
{
public:
	float history[MaxChannels] = {};
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.LowPassFilter", 0, LowPassFilter, IFilter)

LowPassFilter::LowPassFilter(float cutOff)
	: m_cutOff(cutOff)
{
}

Ref<IFilterState> LowPassFilter::createInstance() const
{
	return new LowPassFilterState();
}

void LowPassFilter::apply(const ISoundMixer* mixer, IFilterState* state, SampleBlock& block) const
{
	auto* history = static_cast<LowPassFilterState*>(state);
	if (!history || block.channelCount == 0)
		return;

	const float dt = 1.0f / float(block.sampleRate);
	// At 48000 Hz and a cut-off of 1000, a is 1/49, about 0.02. A cut-off of 0 makes a 0 and b 1,
	// so the output stays at the history value.
	const float a = dt / (dt + 1.0f / getCutOff());
	const float b = 1.0f - a;
	// Channels are filtered in pairs: each runs a chain of dependent multiply-adds, and two
	// chains side by side keep the processor busy while one waits for its last result.
	const uint32_t channels = std::min(block.channelCount, MaxChannels);
	// Null channels are squeezed out, and used maps back to the history slot: with channels 0, 2
	// and 3 present, 0 pairs with 2 and 3 runs alone.
	float* samples[MaxChannels + 1] = {};
	uint32_t used[MaxChannels + 1] = {};
	uint32_t count = 0;
	for (uint32_t c = 0; c < channels; ++c)
		if (block.samples[c])
		{
			samples[count] = block.samples[c];
			used[count++] = c;
		}
	for (uint32_t k = 0; k < count; k += 2)
	{
		float* x0 = samples[k];
		float s0 = history->history[used[k]];
		if (k + 1 < count)
		{
			float* x1 = samples[k + 1];
			float s1 = history->history[used[k + 1]];
			for (uint32_t i = 0; i < block.sampleCount; ++i)
			{
				s0 = x0[i] * a + s0 * b;
				s1 = x1[i] * a + s1 * b;
				x0[i] = s0;
				x1[i] = s1;
			}
			history->history[used[k + 1]] = s1;
		}
		else
		{
			for (uint32_t i = 0; i < block.sampleCount; ++i)
			{
				s0 = x0[i] * a + s0 * b;
				x0[i] = s0;
			}
		}
		history->history[used[k]] = s0;
	}
}

bool LowPassFilter::serialize(ISerializer& serializer)
{
	// Goes through a plain float because the member is atomic; a failed read leaves the cut-off
	// unchanged.
	float cutOff = getCutOff();
	if (!(serializer >> Member<float>(L"cutOff", cutOff)))
		return false;
	setCutOff(cutOff);
	return true;
}

}
