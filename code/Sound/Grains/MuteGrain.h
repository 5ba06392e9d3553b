#pragma once

#include "Sound/Grains/IGrain.h"

namespace korvane::sound
{

/*! Silence for a duration of real time: its blocks are empty, so the channel plays nothing for
 * those passes and keeps the sound.
 */
class MuteGrain : public IGrain
{
	KORVANE_RTTI_CLASS;

public:
	explicit MuteGrain(double duration = 0.0);

	bool bind(resource::IResourceManager* resourceManager) override;

	Ref<ISoundCursor> createCursor() override;

	void refreshCursor(ISoundCursor* cursor) override;

	const IGrain* getActiveGrain(const ISoundCursor* cursor) const override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

	bool serialize(ISerializer& serializer) override;

	double getDuration() const { return m_duration; }

private:
	double m_duration;
};

}
