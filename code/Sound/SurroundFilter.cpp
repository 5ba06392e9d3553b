/*
 * Sums a block to one signal and spreads it over speaker buffers that belong to the state, not to
 * the filter, so apply can stay const. It copies the sum to each speaker, points the block at
 * those buffers and then scales each one in place by its gain. The block therefore refers to the
 * state's memory after apply returns: the state must outlive that use, and the next apply with it
 * overwrites the samples.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Core/Memory/SystemHeap.h"
#include "Core/Serialization/ISerializer.h"
#include "Sound/ISoundMixer.h"
#include "Sound/SurroundFilter.h"

namespace korvane::sound
{
namespace
{

const float c_pi = 3.14159265358979f;
const float c_twoPi = 2.0f * c_pi;

// Each buffer has four floats more than it holds: the in-place gain rounds its count up to 4.
const uint32_t c_stride = SurroundFilter::StateSamples + 4;

struct Speaker
{
	float angle;
	// At nearness 1 a speaker keeps the part 1 - weight of its gain, so weight 1 is silent from
	// the inner radius outwards and weight 0 ignores the radius.
	float weight;
	uint32_t channel;
};

// Angles run in radians from +x towards +z, as theta does in apply. The channels of a table must
// be exactly 0 to its length minus one, because apply hands the buffers on by index.
const Speaker c_stereo[] = {
	{ 0.0f, 0.0f, 1 },
	{ c_pi, 0.0f, 0 },
};

const Speaker c_full[] = {
	{ c_pi / 4.0f, 0.0f, 1 },
	{ 3.0f * c_pi / 4.0f, 0.0f, 0 },
	{ 5.0f * c_pi / 4.0f, 0.0f, 4 },
	{ 7.0f * c_pi / 4.0f, 0.0f, 5 },
	{ c_pi / 2.0f, 1.0f, 2 },
	{ c_pi / 2.0f, 1.0f, 3 },
};

class SurroundFilterState : public IFilterState
{
public:
	float* buffers[MaxChannels] = {};

	SurroundFilterState()
	{
		// 4100 floats are 16400 bytes, a multiple of 16, so every channel's buffer keeps the
		// alignment of the first.
		const std::size_t bytes = std::size_t(c_stride) * MaxChannels * sizeof(float);
		m_memory = SystemHeap::allocateAligned(bytes, 16);
		if (!m_memory)
			return;
		std::memset(m_memory, 0, bytes);
		for (uint32_t c = 0; c < MaxChannels; ++c)
			buffers[c] = static_cast<float*>(m_memory) + std::size_t(c) * c_stride;
	}

	~SurroundFilterState() override
	{
		SystemHeap::deallocateAligned(m_memory);
	}

	bool valid() const { return m_memory != nullptr; }

private:
	void* m_memory = nullptr;
};

float clamp01(float value)
{
	return std::clamp(value, 0.0f, 1.0f);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.SurroundFilter", SurroundFilter, IFilter)

SurroundFilter::SurroundFilter(SurroundEnvironment* environment)
	: m_environment(environment)
{
	setSpeakerPosition(Vector4(1.0f, 0.0f, 0.0f, 0.0f));
}

void SurroundFilter::setSpeakerPosition(const Vector4& position)
{
	for (int i = 0; i < 4; ++i)
		m_speakerPosition[i].store(position[i], std::memory_order_relaxed);
}

Vector4 SurroundFilter::getSpeakerPosition() const
{
	return Vector4(
		m_speakerPosition[0].load(std::memory_order_relaxed),
		m_speakerPosition[1].load(std::memory_order_relaxed),
		m_speakerPosition[2].load(std::memory_order_relaxed),
		m_speakerPosition[3].load(std::memory_order_relaxed));
}

Ref<IFilterState> SurroundFilter::createInstance() const
{
	// A state whose memory could not be allocated is refused here, which is why apply uses the
	// buffer pointers unchecked.
	Ref<SurroundFilterState> state = new SurroundFilterState();
	return state && state->valid() ? state.ptr() : nullptr;
}

void SurroundFilter::apply(const ISoundMixer* mixer, IFilterState* state, SampleBlock& block) const
{
	auto* buffers = static_cast<SurroundFilterState*>(state);
	if (!buffers || !m_environment)
		return;

	const bool full = m_environment->getFullSurround();
	const Speaker* speakers = full ? c_full : c_stereo;
	const uint32_t speakerCount = full ? 6 : 2;
	const uint32_t count = std::min(block.sampleCount, StateSamples);

	// Mix down into the first speaker's buffer, then copy it to the others.
	float* mixed = buffers->buffers[speakers[0].channel];
	std::memset(mixed, 0, count * sizeof(float));
	for (uint32_t c = 0; c < block.channelCount && c < MaxChannels; ++c)
	{
		const float* samples = block.samples[c];
		if (!samples)
			continue;
		for (uint32_t i = 0; i < count; ++i)
			mixed[i] += samples[i];
	}
	for (uint32_t k = 1; k < speakerCount; ++k)
		std::memcpy(buffers->buffers[speakers[k].channel], mixed, count * sizeof(float));

	for (uint32_t c = 0; c < MaxChannels; ++c)
		block.samples[c] = c < speakerCount ? buffers->buffers[c] : nullptr;
	block.channelCount = speakerCount;
	block.sampleCount = count;

	Vector4 position = m_environment->getListenerTransformInv() * getSpeakerPosition().asPoint();
	position = position.asDirection();
	const float d = length3(position);
	// Adding pi moves atan2's range onto 0 to 2 pi, the range of the table angles: +x gives 0 and
	// +z gives pi / 2.
	float theta = std::atan2(-position.z, -position.x) + c_pi;
	if (theta < 0.0f)
		theta += c_twoPi;
	else if (theta > c_twoPi)
		theta -= c_twoPi;

	// A zero radius or distance would divide by zero: the sound is then beyond it at once.
	const float innerRadius = m_environment->getInnerRadius();
	const float maxDistance = m_environment->getMaxDistance();
	const float nearness = innerRadius > 0.0f ? clamp01(d / innerRadius) : 1.0f;
	const float farness = maxDistance > 0.0f ? 1.0f - clamp01(d / maxDistance) : 0.0f;

	for (uint32_t k = 0; k < speakerCount; ++k)
	{
		const Speaker& speaker = speakers[k];
		// The shortest way round the circle: for theta pi / 4 and the speaker at 7 pi / 4 the
		// third term gives pi / 2, not 3 pi / 2.
		const float delta = std::min({ std::fabs(speaker.angle - theta), std::fabs(speaker.angle + c_twoPi - theta),
			std::fabs(theta + c_twoPi - speaker.angle) });
		// With nearness and farness both 1, a corner speaker of the full layout gives 0.25 at pi /
		// 2 from the sound and nothing from 2 pi / 3 on, while stereo still gives 0.2 on the
		// opposite side. Inside the inner radius stereo blends towards gain 1 on both speakers.
		float gain;
		if (full)
			gain = (1.0f - speaker.weight * nearness) * clamp01(1.0f - delta * 0.47746482f) * farness;
		else
			gain = clamp01(1.0f - delta * 0.2546479f) * farness * nearness + (1.0f - nearness);
		mixer->mulConst(buffers->buffers[speaker.channel], count, gain);
	}
}

bool SurroundFilter::serialize(ISerializer& serializer)
{
	Vector4 position = getSpeakerPosition();
	if (!(serializer >> Member<Vector4>(L"speakerPosition", position)))
		return false;
	setSpeakerPosition(position);
	return true;
}

}
