#pragma once

#include "Core/Ref.h"
#include "Video/IVideoDecoder.h"

namespace korvane::video
{

class TheoraDecoderState;

/*! Plays the first Theora stream of an Ogg file; streams of other codecs in the file are passed
 * over. Pictures of 4:2:0, 4:2:2 and 4:4:4 streams are written with each pixel's own chroma
 * sample, taken from the picture region the stream names inside its coded frame.
 */
class VideoDecoderTheora : public IVideoDecoder
{
	KORVANE_RTTI_CLASS;

public:
	VideoDecoderTheora();

	~VideoDecoderTheora() override;

	bool create(IStream* stream) override;

	void destroy() override;

	bool getInformation(VideoDecoderInfo& outInfo) const override;

	bool decode(uint32_t frame, void* bits, int32_t pitch) override;

private:
	Ref<TheoraDecoderState> m_state;
};

}
