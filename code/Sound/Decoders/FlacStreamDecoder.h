#pragma once

#include <memory>
#include "Sound/IStreamDecoder.h"

namespace korvane::sound
{

class DecodedChannels;

/*! FLAC through libFLAC's stream decoder, fed from the data stream by its read callback. Left
 * and right are kept (a mono stream gives one channel); any sample width is scaled to full
 * scale. The buffers hold a request plus the largest frame a stream may have (65,535 samples).
 * A block never spans frames of different rates or channel counts. A stream in which not one
 * frame decodes is refused at open.
 */
class FlacStreamDecoder : public IStreamDecoder
{
	KORVANE_RTTI_CLASS;

public:
	FlacStreamDecoder();

	~FlacStreamDecoder() override;

	bool create(IStream* stream) override;

	void destroy() override;

	double getDuration() const override;

	bool getBlock(SampleBlock& outBlock) override;

	void rewind() override;

private:
	struct State;

	Ref<IStream> m_stream;
	// Allocated once by create: a rewind makes a new library state, never new buffers.
	std::unique_ptr<DecodedChannels> m_channels;
	std::unique_ptr<State> m_state;

	bool open();
};

}
