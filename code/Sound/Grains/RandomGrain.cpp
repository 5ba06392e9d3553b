/*
 * Picks one grain of a list for each new cursor and sends the later calls for that cursor to the
 * picked grain, which the cursor carries along with its inner cursor. The generator and the last
 * index belong to the grain, not to a cursor, so the rule against repeats spans all cursors made
 * from it.
 */
#include <ctime>
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/RefArrayMember.h"
#include "Sound/Grains/GrainCursor.h"
#include "Sound/Grains/RandomGrain.h"

namespace korvane::sound
{
namespace
{

// Milliseconds of processor time since the process started, so loaded banks differ.
uint32_t clockSeed()
{
	// Widened to 64 bits before the multiplication, which could overflow a 32-bit clock_t.
	return uint32_t(uint64_t(std::clock()) * 1000 / CLOCKS_PER_SEC);
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.RandomGrain", 1, RandomGrain, IGrain)

RandomGrain::RandomGrain()
	: m_random(clockSeed())
{
}

RandomGrain::RandomGrain(const RefArray<IGrain>& grains, bool humanize)
	: m_grains(grains)
	, m_humanize(humanize)
	, m_random(clockSeed())
{
}

bool RandomGrain::bind(resource::IResourceManager* resourceManager)
{
	return bindAll(m_grains, resourceManager);
}

uint32_t RandomGrain::drawIndex()
{
	// The count must not be zero, or count - 1 below would wrap; createCursor checks this first.
	const uint32_t count = m_grains.size();
	const double u = double(m_random.next()) / 4294967295.0;
	// A draw of exactly 1 selects the last grain.
	const uint32_t index = uint32_t(u * count);
	return index < count ? index : count - 1;
}

Ref<ISoundCursor> RandomGrain::createCursor()
{
	if (m_grains.size() == 0)
		return nullptr;
	uint32_t index = drawIndex();
	if (m_humanize && m_grains.size() >= 2)
	{
		// Draws again until the index differs. With a single grain this would never end, hence the
		// size check; the initial -1 equals no index.
		while (int64_t(index) == m_last)
			index = drawIndex();
	}
	// Stored before the cursor is made, so a grain that yields no cursor still counts as the last
	// one.
	m_last = index;

	IGrain* grain = m_grains[index];
	Ref<ISoundCursor> inner = grain ? grain->createCursor() : nullptr;
	if (!inner)
		return nullptr;
	return new GrainCursor(grain, inner);
}

void RandomGrain::refreshCursor(ISoundCursor* cursor)
{
	if (auto* c = static_cast<GrainCursor*>(cursor))
		c->m_grain->refreshCursor(c->m_cursor);
}

const IGrain* RandomGrain::getActiveGrain(const ISoundCursor* cursor) const
{
	auto* c = static_cast<const GrainCursor*>(cursor);
	return c ? c->m_grain->getActiveGrain(c->m_cursor) : nullptr;
}

bool RandomGrain::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	auto* c = static_cast<GrainCursor*>(cursor);
	return c && c->m_grain->getBlock(mixer, c->m_cursor, outBlock);
}

bool RandomGrain::serialize(ISerializer& serializer)
{
	if (!(serializer >> RefArrayMember<IGrain>(L"grains", m_grains)))
		return false;
	// Version 0 data has no such member and leaves m_humanize as it was.
	if (serializer.getVersion() >= 1)
		return serializer >> Member<bool>(L"humanize", m_humanize);
	return true;
}

}
