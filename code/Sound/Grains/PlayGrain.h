#pragma once

#include "Core/Math/Random.h"
#include "Core/RefArray.h"
#include "Resource/ResourceRef.h"
#include "Sound/Grains/IGrain.h"
#include "Sound/IFilter.h"
#include "Sound/Sound.h"

namespace korvane::sound
{

/*! Plays one sound through its filters with a gain and a pitch drawn from their ranges for every
 * play-through. The generator starts from the same seed in every loaded grain, so a freshly
 * loaded bank repeats its sequence of draws.
 */
class PlayGrain : public IGrain
{
	KORVANE_RTTI_CLASS;

public:
	PlayGrain();

	PlayGrain(const resource::ResourceRef<Sound>& sound, const RefArray<IFilter>& filters, float gainMin, float gainMax, float pitchMin, float pitchMax);

	bool bind(resource::IResourceManager* resourceManager) override;

	Ref<ISoundCursor> createCursor() override;

	void refreshCursor(ISoundCursor* cursor) override;

	const IGrain* getActiveGrain(const ISoundCursor* cursor) const override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

	bool serialize(ISerializer& serializer) override;

	const resource::ResourceRef<Sound>& getSound() const { return m_sound; }

	const RefArray<IFilter>& getFilters() const { return m_filters; }

	float getGainMin() const { return m_gain[0]; }

	float getGainMax() const { return m_gain[1]; }

	float getPitchMin() const { return m_pitch[0]; }

	float getPitchMax() const { return m_pitch[1]; }

private:
	resource::ResourceRef<Sound> m_sound;
	RefArray<IFilter> m_filters;
	float m_gain[2] = { 0.0f, 0.0f };
	float m_pitch[2] = { 1.0f, 1.0f };
	Random m_random{ 5489 };
};

}
