/*
 * Plays one sound with its own filters and a gain and pitch drawn afresh for each play-through.
 * createCursor opens the sound's buffer, draws both values and creates the filter states; getBlock
 * then takes a block from that buffer and applies filters, gain and pitch in that order.
 */
#include <algorithm>
#include <cmath>
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/RangeMember.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Sound/Grains/PlayGrain.h"
#include "Sound/ISoundBuffer.h"
#include "Sound/ISoundMixer.h"

namespace korvane::sound
{
namespace
{

class PlayGrainCursor : public ISoundCursor
{
public:
	Ref<ISoundBuffer> m_buffer;
	Ref<ISoundCursor> m_cursor;
	// One state per entry of the grain's m_filters, at the same index.
	RefArray<IFilterState> m_states;
	float m_gain = 0.0f;
	float m_pitch = 1.0f;

	void reset() override
	{
		if (m_cursor)
			m_cursor->reset();
	}
};

// Maps 0 to lower and 4294967295 to upper, both ends included.
float draw(Random& random, float lower, float upper)
{
	const double u = double(random.next()) / 4294967295.0;
	return lower + (upper - lower) * float(u);
}

void createStates(const RefArray<IFilter>& filters, RefArray<IFilterState>& outStates)
{
	outStates.clear();
	// A null filter still gets a null entry, which keeps the indices of the two lists matched.
	for (IFilter* filter : filters)
		outStates.push_back(filter ? filter->createInstance().ptr() : nullptr);
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.PlayGrain", 2, PlayGrain, IGrain)

PlayGrain::PlayGrain() = default;

PlayGrain::PlayGrain(const resource::ResourceRef<Sound>& sound, const RefArray<IFilter>& filters, float gainMin, float gainMax, float pitchMin, float pitchMax)
	: m_sound(sound)
	, m_filters(filters)
	, m_gain{ gainMin, gainMax }
	, m_pitch{ pitchMin, pitchMax }
{
}

bool PlayGrain::bind(resource::IResourceManager* resourceManager)
{
	return resourceManager && resourceManager->bind(m_sound);
}

Ref<ISoundCursor> PlayGrain::createCursor()
{
	if (!m_sound.validate())
		return nullptr;
	Ref<Sound> sound = m_sound.get();
	Ref<PlayGrainCursor> cursor = new PlayGrainCursor();
	cursor->m_buffer = sound->getBuffer();
	if (!cursor->m_buffer)
		return nullptr;
	cursor->m_cursor = cursor->m_buffer->createCursor();
	if (!cursor->m_cursor)
		return nullptr;
	// The gain is an offset from unity: the clamp keeps the factor 1 + gain between 0 and 2, and
	// -0.25 plays at 0.75.
	cursor->m_gain = std::clamp(draw(m_random, m_gain[0], m_gain[1]), -1.0f, 1.0f);
	cursor->m_pitch = std::clamp(draw(m_random, m_pitch[0], m_pitch[1]), 0.5f, 1.5f);
	createStates(m_filters, cursor->m_states);
	return cursor;
}

void PlayGrain::refreshCursor(ISoundCursor* cursor)
{
	// New states drop what the filters remembered; position, gain and pitch stay.
	if (auto* c = static_cast<PlayGrainCursor*>(cursor))
		createStates(m_filters, c->m_states);
}

const IGrain* PlayGrain::getActiveGrain(const ISoundCursor* cursor) const
{
	return this;
}

bool PlayGrain::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	auto* c = static_cast<PlayGrainCursor*>(cursor);
	if (!c || !c->m_buffer->getBlock(mixer, c->m_cursor, outBlock))
		return false;

	// Stops at the shorter list, since the states date from the last createCursor or
	// refreshCursor.
	for (uint32_t i = 0; i < m_filters.size() && i < c->m_states.size(); ++i)
		if (m_filters[i])
			m_filters[i]->apply(mixer, c->m_states[i], outBlock);

	if (std::abs(c->m_gain) > 0.000001f)
	{
		const uint32_t channels = std::min(outBlock.channelCount, MaxChannels);
		for (uint32_t ch = 0; ch < channels; ++ch)
			if (outBlock.samples[ch])
				mixer->mulConst(outBlock.samples[ch], outBlock.sampleCount, 1.0f + c->m_gain);
	}
	// Pitch changes only the declared rate, not the samples: 44100 at 1.5 becomes 66150, so the
	// same samples last two thirds as long.
	if (std::abs(1.0f - c->m_pitch) > 0.000001f)
		outBlock.sampleRate = uint32_t(c->m_pitch * float(outBlock.sampleRate));
	return true;
}

bool PlayGrain::serialize(ISerializer& serializer)
{
	if (!(serializer >> resource::Member<Sound>(L"sound", m_sound)))
		return false;
	// Version 0 has no filters, version 1 adds them, and version 2 replaces the single gain with
	// ranges for gain and pitch.
	const int32_t version = serializer.getVersion();
	if (version >= 1 && !(serializer >> RefArrayMember<IFilter>(L"filters", m_filters)))
		return false;
	if (version >= 2)
		return serializer >> RangeMember(L"gain", m_gain[0], m_gain[1]) && serializer >> RangeMember(L"pitch", m_pitch[0], m_pitch[1]);

	float gain = m_gain[0];
	if (!(serializer >> Member<float>(L"gain", gain)))
		return false;
	// Equal ends make draw return this gain every time; the pitch range keeps the values it had.
	m_gain[0] = m_gain[1] = gain;
	return true;
}

}
