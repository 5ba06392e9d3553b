#pragma once

#include <memory>
#include "Sound/IStreamDecoder.h"

namespace korvane::sound
{

class DecodedChannels;

/*! Ogg Vorbis through libogg and libvorbis. Two output channels: a stream of more channels keeps
 * its front left and front right (Vorbis channel order) and drops the rest.
 */
class OggStreamDecoder : public IStreamDecoder
{
	KORVANE_RTTI_CLASS;

public:
	OggStreamDecoder();

	~OggStreamDecoder() override;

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
