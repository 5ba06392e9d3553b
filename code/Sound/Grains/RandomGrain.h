#pragma once

#include "Core/Math/Random.h"
#include "Core/RefArray.h"
#include "Sound/Grains/IGrain.h"

namespace korvane::sound
{

/*! Plays one of its grains, chosen at random for every play-through; with humanize the same
 * grain never comes twice in a row.
 */
class RandomGrain : public IGrain
{
	KORVANE_RTTI_CLASS;

public:
	RandomGrain();

	RandomGrain(const RefArray<IGrain>& grains, bool humanize);

	bool bind(resource::IResourceManager* resourceManager) override;

	Ref<ISoundCursor> createCursor() override;

	void refreshCursor(ISoundCursor* cursor) override;

	const IGrain* getActiveGrain(const ISoundCursor* cursor) const override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

	bool serialize(ISerializer& serializer) override;

	const RefArray<IGrain>& getGrains() const { return m_grains; }

	bool getHumanize() const { return m_humanize; }

private:
	RefArray<IGrain> m_grains;
	bool m_humanize = false;
	Random m_random;
	int64_t m_last = -1;

	uint32_t drawIndex();
};

}
