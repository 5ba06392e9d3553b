/*
 * Walks a list of grains with one GrainCursor, whose m_count is the index of the current grain.
 */
#include "Sound/Grains/GrainCursor.h"

namespace korvane::sound
{

bool bindAll(const RefArray<IGrain>& grains, resource::IResourceManager* resourceManager)
{
	for (IGrain* grain : grains)
		if (grain && !grain->bind(resourceManager))
			return false;
	return true;
}

Ref<GrainCursor> createSequenceCursor(const RefArray<IGrain>& grains)
{
	if (grains.size() == 0)
		return nullptr;
	IGrain* first = grains[0];
	return new GrainCursor(first, first ? first->createCursor().ptr() : nullptr);
}

bool getSequenceBlock(const RefArray<IGrain>& grains, GrainCursor& cursor, const ISoundMixer* mixer, SampleBlock& outBlock)
{
	// outBlock carries the request in, and a grain that finishes may have changed it, so each
	// following grain gets this copy.
	const SampleBlock request = outBlock;
	for (;;)
	{
		// A grain without a cursor (a play grain whose sound is missing) is passed over at once.
		if (cursor.m_grain && cursor.m_cursor && cursor.m_grain->getBlock(mixer, cursor.m_cursor, outBlock))
			return true;
		outBlock = request;
		// With three grains the index runs 0, 1, 2 and ends at 3.
		if (++cursor.m_count >= grains.size())
		{
			cursor.m_grain = nullptr;
			cursor.m_cursor = nullptr;
			return false;
		}
		cursor.m_grain = grains[cursor.m_count];
		cursor.m_cursor = cursor.m_grain ? cursor.m_grain->createCursor() : nullptr;
	}
}

}
