/*
 * Plays a list of grains in order, with the place in the list held by the GrainCursor. The shared
 * helpers createSequenceCursor and getSequenceBlock start and advance it, while refreshing and the
 * active-grain query go straight to the grain the cursor is on.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Sound/Grains/GrainCursor.h"
#include "Sound/Grains/SequenceGrain.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.SequenceGrain", 0, SequenceGrain, IGrain)

SequenceGrain::SequenceGrain() = default;

SequenceGrain::SequenceGrain(const RefArray<IGrain>& grains)
	: m_grains(grains)
{
}

bool SequenceGrain::bind(resource::IResourceManager* resourceManager)
{
	return bindAll(m_grains, resourceManager);
}

Ref<ISoundCursor> SequenceGrain::createCursor()
{
	return createSequenceCursor(m_grains);
}

void SequenceGrain::refreshCursor(ISoundCursor* cursor)
{
	auto* c = static_cast<GrainCursor*>(cursor);
	// Either pointer may be null when the cursor has no current grain to play, so both are checked
	// here and in getActiveGrain.
	if (c && c->m_grain && c->m_cursor)
		c->m_grain->refreshCursor(c->m_cursor);
}

const IGrain* SequenceGrain::getActiveGrain(const ISoundCursor* cursor) const
{
	auto* c = static_cast<const GrainCursor*>(cursor);
	return c && c->m_grain && c->m_cursor ? c->m_grain->getActiveGrain(c->m_cursor) : nullptr;
}

bool SequenceGrain::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	auto* c = static_cast<GrainCursor*>(cursor);
	return c && getSequenceBlock(m_grains, *c, mixer, outBlock);
}

bool SequenceGrain::serialize(ISerializer& serializer)
{
	return serializer >> RefArrayMember<IGrain>(L"grains", m_grains);
}

}
