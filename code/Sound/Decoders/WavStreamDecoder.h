#pragma once

#include <cstdint>
#include <vector>
#include "Sound/IStreamDecoder.h"

namespace korvane::sound
{

/*! RIFF WAVE with 8-bit unsigned or 16-bit signed PCM, one to eight channels, read by our own
 * code. Blocks come from the "data" chunk only, at most 32768 bytes and 16384 samples at a time.
 */
class WavStreamDecoder : public IStreamDecoder
{
	KORVANE_RTTI_CLASS;

public:
	WavStreamDecoder();

	~WavStreamDecoder() override;

	bool create(IStream* stream) override;

	void destroy() override;

	double getDuration() const override;

	bool getBlock(SampleBlock& outBlock) override;

	void rewind() override;

private:
	struct Format
	{
		uint16_t formatTag = 0;
		uint16_t channels = 0;
		uint32_t samplesPerSec = 0;
		uint32_t avgBytesPerSec = 0;
		uint16_t blockAlign = 0;
		uint16_t bitsPerSample = 0;
	};

	Ref<IStream> m_stream;
	Format m_format;
	float* m_samples = nullptr;
	std::vector<uint8_t> m_bytes;
	// Bytes of the data chunk not read yet; the chunk's size bounds what is decoded.
	uint32_t m_dataLeft = 0;
	bool m_ready = false;

	bool readHeader();
};

}
