#pragma once

#include <cstdint>
#include "Core/RefArray.h"
#include "Sound/Grains/IGrain.h"

namespace korvane::sound
{

//! The cursor of a grain that plays another grain: which one, and the cursor in it.
class GrainCursor : public ISoundCursor
{
public:
	Ref<IGrain> m_grain;
	Ref<ISoundCursor> m_cursor;
	// Index in a list of grains, or completed passes, as the owning grain counts.
	uint32_t m_count = 0;

	GrainCursor(IGrain* grain, ISoundCursor* cursor) : m_grain(grain), m_cursor(cursor) {}

	void reset() override
	{
		if (m_cursor)
			m_cursor->reset();
	}
};

//! Binds every grain in order; false at the first that fails (null entries bind nothing).
bool bindAll(const RefArray<IGrain>& grains, resource::IResourceManager* resourceManager);

/*! Plays the grains one after another: asks the current one, and when it has finished moves on
 * to the next with a new cursor, until one gives a block or the list ends.
 */
bool getSequenceBlock(const RefArray<IGrain>& grains, GrainCursor& cursor, const ISoundMixer* mixer, SampleBlock& outBlock);

//! A cursor at the first grain of the list; null for an empty list.
Ref<GrainCursor> createSequenceCursor(const RefArray<IGrain>& grains);

}
