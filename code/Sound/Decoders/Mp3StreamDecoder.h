#pragma once

#include <memory>
#include "Sound/IStreamDecoder.h"

namespace korvane::sound
{

/*! MPEG audio through libmad, a frame at a time. Blocks are always stereo: a mono stream plays
 * on the left with a silent right.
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

	bool decodeFrame();
};

}
