/*
 * Plays one inner grain several times by replacing the inner cursor inside its own GrainCursor
 * whenever a pass runs out. The passes are counted in that cursor, so each play-through has its
 * own count.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Sound/Grains/GrainCursor.h"
#include "Sound/Grains/RepeatGrain.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.RepeatGrain", 0, RepeatGrain, IGrain)

RepeatGrain::RepeatGrain() = default;

RepeatGrain::RepeatGrain(uint32_t count, IGrain* grain)
	: m_count(count)
	, m_grain(grain)
{
}

bool RepeatGrain::bind(resource::IResourceManager* resourceManager)
{
	// A missing grain does not fail the bind; createCursor then returns null.
	return !m_grain || m_grain->bind(resourceManager);
}

Ref<ISoundCursor> RepeatGrain::createCursor()
{
	if (!m_grain)
		return nullptr;
	Ref<ISoundCursor> inner = m_grain->createCursor();
	if (!inner)
		return nullptr;
	return new GrainCursor(m_grain, inner);
}

void RepeatGrain::refreshCursor(ISoundCursor* cursor)
{
	auto* c = static_cast<GrainCursor*>(cursor);
	if (c && c->m_cursor)
		m_grain->refreshCursor(c->m_cursor);
}

const IGrain* RepeatGrain::getActiveGrain(const ISoundCursor* cursor) const
{
	auto* c = static_cast<const GrainCursor*>(cursor);
	return c && c->m_cursor ? m_grain->getActiveGrain(c->m_cursor) : nullptr;
}

bool RepeatGrain::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	auto* c = static_cast<GrainCursor*>(cursor);
	if (!c || !c->m_cursor)
		return false;
	// The inner grain may change the block even when it returns false, so the request is kept for
	// the next pass.
	const SampleBlock request = outBlock;
	if (m_grain->getBlock(mixer, c->m_cursor, outBlock))
		return true;
	// With m_count 3, the pass that brings the cursor's counter to 3 is the last. Zero skips the
	// counting.
	if (m_count != 0 && ++c->m_count >= m_count)
		return false;

	outBlock = request;
	// Only one new pass is tried per call, so an endless repeat of an empty grain cannot hang
	// here.
	c->m_cursor = m_grain->createCursor();
	return c->m_cursor && m_grain->getBlock(mixer, c->m_cursor, outBlock);
}

bool RepeatGrain::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"count", m_count) && serializer >> ObjectRefMember<IGrain>(L"grain", m_grain);
}

}
