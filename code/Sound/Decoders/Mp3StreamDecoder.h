#pragma once

#include <memory>
#include "Sound/IStreamDecoder.h"

namespace korvane::sound
{

/*! MPEG audio through libmad, a frame at a time. Blocks are always stereo: a mono stream plays
 * on the left with a silent right.
 *
 * ID3v2 tags at the start are skipped by their size, never searched for frames. A Xing or Info
 * frame first in the stream is not played; the encoder delay and padding of its LAME tag are
 * cut together with the decoder's own delay, so a stream gives exactly the samples it was made
 * from and loops without a gap. A stream that gives no sample at all is refused at open.
 */
class Mp3StreamDecoder : public IStreamDecoder
{
	KORVANE_RTTI_CLASS;

public:
	Mp3StreamDecoder();

	~Mp3StreamDecoder() override;

	bool create(IStream* stream) override;

	void destroy() override;

	double getDuration() const override;

	bool getBlock(SampleBlock& outBlock) override;

	void rewind() override;

private:
	struct State;

	Ref<IStream> m_stream;
	std::unique_ptr<State> m_state;

	bool open();

	bool decodeFrame();
};

}
