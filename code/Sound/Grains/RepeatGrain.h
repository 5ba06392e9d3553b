#pragma once

#include <cstdint>
#include "Sound/Grains/IGrain.h"

namespace korvane::sound
{

//! Plays its grain count times (0: without end), each pass with a new cursor and new draws.
class RepeatGrain : public IGrain
{
	KORVANE_RTTI_CLASS;

public:
	RepeatGrain();

	RepeatGrain(uint32_t count, IGrain* grain);

	bool bind(resource::IResourceManager* resourceManager) override;

	Ref<ISoundCursor> createCursor() override;

	void refreshCursor(ISoundCursor* cursor) override;

	const IGrain* getActiveGrain(const ISoundCursor* cursor) const override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

	bool serialize(ISerializer& serializer) override;

	uint32_t getCount() const { return m_count; }

	IGrain* getGrain() const { return m_grain; }

private:
	uint32_t m_count = 1;
	Ref<IGrain> m_grain;
};

}
