#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Sound/ISoundCursor.h"
#include "Sound/SampleBlock.h"

namespace korvane::sound
{

class ISoundMixer;

/*! Samples of one sound, handed out block by block to any number of cursors. Static, stream and
 * bank sounds are buffers of their own kinds; a channel sees only this interface.
 */
class ISoundBuffer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! A cursor at the start, or null.
	virtual Ref<ISoundCursor> createCursor() = 0;

	/*! On entry block.sampleCount is the most samples wanted and the rest is empty. True fills
	 * the block and advances the cursor; false means no more samples for this cursor. The
	 * pointers stay valid until the next call with the same cursor.
	 */
	virtual bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) = 0;
};

}
