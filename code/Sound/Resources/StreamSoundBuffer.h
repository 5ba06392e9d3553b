#pragma once

#include <cstdint>
#include "Sound/ISoundBuffer.h"
#include "Sound/IStreamDecoder.h"

namespace korvane::sound
{

/*! A sound decoded while it plays. Every cursor shares the one decoder: a cursor behind the
 * decoder makes it rewind and decode forward to the cursor's position, so one cursor plays
 * straight through and several make the decoder jump between them.
 */
class StreamSoundBuffer : public ISoundBuffer
{
	KORVANE_RTTI_CLASS;

public:
	//! True when there is a decoder.
	bool create(IStreamDecoder* decoder);

	Ref<ISoundCursor> createCursor() override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

private:
	Ref<IStreamDecoder> m_decoder;
	// Samples decoded since the last rewind.
	uint64_t m_decoderPosition = 0;
};

}
