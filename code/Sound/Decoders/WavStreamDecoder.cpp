#include <algorithm>
#include <cstring>
#include "Core/Io/ReadExact.h"
#include "Core/Log/Log.h"
#include "Core/Memory/SystemHeap.h"
#include "Sound/Decoders/WavStreamDecoder.h"

namespace korvane::sound
{
namespace
{

const uint32_t MaxReadBytes = 32768;
const uint32_t SampleCapacity = 16384;

uint32_t le32(const uint8_t* p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t le16(const uint8_t* p)
{
	return uint16_t(p[0] | (p[1] << 8));
}

struct ChunkHeader
{
	char id[4];
	uint32_t size;
};

bool readChunkHeader(IStream* stream, ChunkHeader& outHeader)
{
	uint8_t bytes[8];
	if (!readExact(stream, bytes, 8))
		return false;
	std::memcpy(outHeader.id, bytes, 4);
	outHeader.size = le32(bytes + 4);
	return true;
}

// RIFF chunks are padded to an even size; the pad byte is not counted in the chunk's size.
bool skipBytes(IStream* stream, uint64_t count)
{
	if (count == 0)
		return true;
	if (count > uint64_t(INT32_MAX))
		return false;
	return stream->seek(IStream::SeekCurrent, int32_t(count)) >= 0;
}

//! Reads chunk headers up to the one with the identifier, skipping every other chunk.
bool findChunk(IStream* stream, const char* id, ChunkHeader& outHeader)
{
	for (;;)
	{
		if (!readChunkHeader(stream, outHeader))
			return false;
		if (std::memcmp(outHeader.id, id, 4) == 0)
			return true;
		if (!skipBytes(stream, uint64_t(outHeader.size) + (outHeader.size & 1)))
			return false;
	}
}

// Sample k of the data goes to channel k mod channels; mono and stereo get loops of their own
// so that the compiler can vectorise them.
void convert16(const uint8_t* bytes, uint32_t frames, uint32_t channels, float* const* out)
{
	const float scale = 1.0f / 32767.0f;
	auto at = [bytes, scale](std::size_t k) { return float(int16_t(le16(bytes + 2 * k))) * scale; };
	if (channels == 1)
		for (uint32_t f = 0; f < frames; ++f)
			out[0][f] = at(f);
	else if (channels == 2)
		for (uint32_t f = 0; f < frames; ++f)
		{
			out[0][f] = at(2 * std::size_t(f));
			out[1][f] = at(2 * std::size_t(f) + 1);
		}
	else
		for (uint32_t f = 0; f < frames; ++f)
			for (uint32_t c = 0; c < channels; ++c)
				out[c][f] = at(std::size_t(f) * channels + c);
}

void convert8(const uint8_t* bytes, uint32_t frames, uint32_t channels, float* const* out)
{
	for (uint32_t f = 0; f < frames; ++f)
		for (uint32_t c = 0; c < channels; ++c)
			out[c][f] = float(bytes[std::size_t(f) * channels + c]) * (1.0f / 255.0f) * 2.0f - 1.0f;
}


}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.WavStreamDecoder", 0, WavStreamDecoder, IStreamDecoder)

WavStreamDecoder::WavStreamDecoder()
{
	m_samples = static_cast<float*>(SystemHeap::allocateAligned(SampleCapacity * sizeof(float), 16));
}

WavStreamDecoder::~WavStreamDecoder()
{
	destroy();
	SystemHeap::deallocateAligned(m_samples);
}

bool WavStreamDecoder::create(IStream* stream)
{
	m_stream = stream;
	if (!m_stream || !m_samples)
		return false;
	m_ready = readHeader();
	return m_ready;
}

void WavStreamDecoder::destroy()
{
	if (m_stream)
	{
		m_stream->close();
		m_stream = nullptr;
	}
	m_ready = false;
}

double WavStreamDecoder::getDuration() const
{
	return 0.0;
}

bool WavStreamDecoder::readHeader()
{
	uint8_t riff[12];
	if (!readExact(m_stream, riff, 12))
	{
		log::error << L"WAV decoder failed; no RIFF header" << Endl;
		return false;
	}

	// Chunks before the format record (such as "JUNK") are passed over.
	ChunkHeader header;
	if (!findChunk(m_stream, "fmt ", header))
	{
		log::error << L"WAV decoder failed; no format chunk" << Endl;
		return false;
	}
	if (header.size < 16)
	{
		log::error << L"WAV decoder failed; format chunk of " << header.size << L" bytes is shorter than 16" << Endl;
		return false;
	}
	uint8_t record[16];
	if (!readExact(m_stream, record, 16) || !skipBytes(m_stream, uint64_t(header.size) - 16 + (header.size & 1)))
	{
		log::error << L"WAV decoder failed; format chunk truncated" << Endl;
		return false;
	}
	m_format.formatTag = le16(record);
	m_format.channels = le16(record + 2);
	m_format.samplesPerSec = le32(record + 4);
	m_format.avgBytesPerSec = le32(record + 8);
	m_format.blockAlign = le16(record + 12);
	m_format.bitsPerSample = le16(record + 14);

	if (m_format.channels < 1 || m_format.channels > MaxChannels)
	{
		log::error << L"WAV decoder failed; " << m_format.channels << L" channels, 1 to 8 are supported" << Endl;
		return false;
	}
	if (m_format.bitsPerSample != 8 && m_format.bitsPerSample != 16)
	{
		log::error << L"WAV decoder failed; " << m_format.bitsPerSample << L"-bit samples, only 8 and 16 bits are supported" << Endl;
		return false;
	}
	if (m_format.blockAlign != m_format.channels * (m_format.bitsPerSample / 8) || m_format.samplesPerSec == 0)
	{
		log::error << L"WAV decoder failed; inconsistent format record" << Endl;
		return false;
	}

	if (!findChunk(m_stream, "data", header))
	{
		log::error << L"WAV decoder failed; no data chunk" << Endl;
		return false;
	}
	m_dataLeft = header.size;

	// A data chunk without one whole frame would play nothing and say nothing: refuse it here.
	uint8_t frame[MaxChannels * 2];
	if (m_dataLeft < m_format.blockAlign || !readExact(m_stream, frame, m_format.blockAlign)
		|| m_stream->seek(IStream::SeekCurrent, -int32_t(m_format.blockAlign)) < 0)
	{
		log::error << L"WAV decoder failed; no samples in data chunk" << Endl;
		return false;
	}
	return true;
}

bool WavStreamDecoder::getBlock(SampleBlock& outBlock)
{
	if (!m_ready)
		return false;

	const uint32_t channels = m_format.channels;
	const uint32_t frameBytes = m_format.blockAlign;
	// Sized in frames so that both the byte read and every channel's padded region fit.
	const uint32_t maxFrames = std::min(MaxReadBytes / frameBytes, (SampleCapacity / channels) & ~3u);
	const uint32_t wanted = std::min({ outBlock.sampleCount, maxFrames, m_dataLeft / frameBytes });
	if (wanted == 0)
		return false;

	const uint32_t wantedBytes = wanted * frameBytes;
	m_bytes.resize(MaxReadBytes);
	uint32_t got = 0;
	while (got < wantedBytes)
	{
		const int32_t n = m_stream->read(m_bytes.data() + got, int32_t(wantedBytes - got));
		if (n <= 0)
			break;
		got += uint32_t(n);
	}
	// A frame cut off by the end of the file is not played.
	const uint32_t frames = got / frameBytes;
	m_dataLeft -= got;
	if (frames == 0)
	{
		m_dataLeft = 0;
		return false;
	}

	const uint32_t padded = (frames + 3) & ~3u;
	const uint8_t* bytes = m_bytes.data();
	float* out[MaxChannels] = {};
	for (uint32_t c = 0; c < channels; ++c)
		out[c] = m_samples + std::size_t(c) * padded;
	if (m_format.bitsPerSample == 8)
		convert8(bytes, frames, channels, out);
	else
		convert16(bytes, frames, channels, out);
	// Only the frames read are handed out; the zeros behind them are for the mixer's four-wide reads.
	for (uint32_t c = 0; c < channels; ++c)
	{
		for (uint32_t f = frames; f < padded; ++f)
			out[c][f] = 0.0f;
		outBlock.samples[c] = out[c];
	}
	outBlock.sampleCount = frames;
	outBlock.sampleRate = m_format.samplesPerSec;
	outBlock.channelCount = channels;
	return true;
}

void WavStreamDecoder::rewind()
{
	m_ready = false;
	if (!m_stream || m_stream->seek(IStream::SeekSet, 0) < 0)
		return;
	m_ready = readHeader();
}

}
