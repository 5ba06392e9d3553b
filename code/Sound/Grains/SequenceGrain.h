/*
 * Declares a grain that stores only its list of grains. The progress of a play-through is kept in
 * the cursor from createCursor, which must be handed back to the other calls of this same grain.
 */
#pragma once

#include "Core/RefArray.h"
#include "Sound/Grains/IGrain.h"

namespace korvane::sound
{

//! Plays its grains one after another.
class SequenceGrain : public IGrain
{
	KORVANE_RTTI_CLASS;

public:
	SequenceGrain();

	explicit SequenceGrain(const RefArray<IGrain>& grains);

	bool bind(resource::IResourceManager* resourceManager) override;

	Ref<ISoundCursor> createCursor() override;

	void refreshCursor(ISoundCursor* cursor) override;

	const IGrain* getActiveGrain(const ISoundCursor* cursor) const override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

	bool serialize(ISerializer& serializer) override;

	const RefArray<IGrain>& getGrains() const { return m_grains; }

private:
	RefArray<IGrain> m_grains;
};

}
