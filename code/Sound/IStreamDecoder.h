#pragma once

#include "Core/Io/IStream.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Sound/SampleBlock.h"

namespace korvane::sound
{

/*! Decodes a sound's data stream while it plays, block by block, into planar floats. Stream
 * sounds pick their decoder by type name, so every decoder has an instance factory.
 */
class IStreamDecoder : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Keeps the stream and prepares decoding from its start.
	virtual bool create(IStream* stream) = 0;

	virtual void destroy() = 0;

	//! Unknown to every decoder here: 0.
	virtual double getDuration() const = 0;

	/*! On entry block.sampleCount is the number wanted and the pointers are null. True fills the
	 * block with pointers into the decoder's own buffers, valid until the next call; false at the
	 * end of the stream or on an error it cannot get past.
	 */
	virtual bool getBlock(SampleBlock& outBlock) = 0;

	//! Starts decoding over from the start of the stream.
	virtual void rewind() = 0;
};

}
