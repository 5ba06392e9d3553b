/*
 * Builds a static sound from an asset's data stream. The header is read first and its counts are
 * checked against the bytes left, then the buffer is allocated and the channels are decoded
 * straight into it, one whole channel after another. Compression only swaps the stream that the
 * channel readers draw from. A failure on the way logs an error, closes the stream and returns
 * null.
 */
#include <algorithm>
#include "Compress/InflateStream.h"
#include "Core/Io/BitReader.h"
#include "Core/Io/ReadExact.h"
#include "Core/Io/Reader.h"
#include "Core/Log/Log.h"
#include "Database/Instance.h"
#include "Sound/Resources/StaticSoundBuffer.h"
#include "Sound/Resources/StaticSoundResource.h"

namespace korvane::sound
{
namespace
{

const uint32_t Version = 5;
const uint8_t FlagCompressed = 1;
const uint8_t FlagDelta = 2;

// Deflate cannot shrink data by more than this factor, so the stored bytes bound the samples.
const uint64_t MaxInflateRatio = 1032;

//! Whether `bytes` stored bytes can hold the channels' samples at all.
bool fitsStream(uint64_t bytes, uint8_t flags, uint32_t samples, uint32_t channels)
{
	// Channel counts out of range are the buffer's to refuse.
	if (samples == 0 || channels > MaxChannels)
		return true;
	const uint64_t dataBits = ((flags & FlagCompressed) ? bytes * MaxInflateRatio + 64 : bytes) * 8;
	// The least a channel can take: a delta-coded one has 16 bits for the first sample and at
	// least 4 for each other. For 1000 samples that is 4012 bits, against 16000 raw.
	const uint64_t channelBits = (flags & FlagDelta) ? 16 + (uint64_t(samples) - 1) * 4 : uint64_t(samples) * 16;
	return channelBits * channels <= dataBits;
}

//! False when the stream ends before the channel's bits do.
bool readDeltaChannel(IStream* stream, int16_t* out, uint32_t count)
{
	if (count == 0)
		return true;
	const int32_t start = stream->tell();
	BitReader bits(stream);
	uint64_t read = 16;
	// Values are stored with an offset of 32767, and 16-bit unsigned arithmetic lets sums wrap
	// without signed overflow.
	uint16_t value = uint16_t(bits.readUnsigned(16) - 32767u);
	out[0] = int16_t(value);
	for (uint32_t i = 1; i < count; ++i)
	{
		// Differences use the shortest of three forms: 4 bits cover -7 to 7, 15 leads to 8 bits
		// for -127 to 127, and 255 there leads to 16 bits. After 100, a 9 gives 102; a 15 followed
		// by 200 gives 173.
		const uint32_t d = bits.readUnsigned(4);
		read += 4;
		if (d < 15)
			value = uint16_t(value + d - 7u);
		else
		{
			const uint32_t e = bits.readUnsigned(8);
			read += 8;
			if (e < 255)
				value = uint16_t(value + e - 127u);
			else
			{
				value = uint16_t(value + bits.readUnsigned(16) - 32767u);
				read += 16;
			}
		}
		out[i] = int16_t(value);
	}
	// The bit reader hands out stale bits past the end; the bytes it took tell.
	const int32_t end = stream->tell();
	// The bits used are rounded up to whole bytes. A stream that reports a negative position
	// cannot be checked this way and is accepted.
	return start < 0 || end < 0 || uint64_t(end - start) >= (read + 7) / 8;
}

bool readRawChannel(IStream* stream, int16_t* out, uint32_t count)
{
	uint8_t* bytes = reinterpret_cast<uint8_t*>(out);
	uint64_t left = uint64_t(count) * 2;
	while (left > 0)
	{
		// The byte count can exceed a signed 32-bit size, so it is read in parts of at most 1 GiB.
		const int32_t part = int32_t(std::min<uint64_t>(left, 1u << 30));
		if (!readExact(stream, bytes, part))
			return false;
		bytes += part;
		left -= uint64_t(part);
	}
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.StaticSoundResource", 0, StaticSoundResource, ISoundResource)

Ref<Sound> StaticSoundResource::createSound(resource::IResourceManager* resourceManager, db::Instance* instance)
{
	Ref<IStream> stream = instance ? instance->readData(L"Data") : nullptr;
	if (!stream)
		return nullptr;

	Reader reader(stream);
	uint32_t version = 0;
	reader >> version;
	if (version != Version)
	{
		log::error << L"Failed to create sound; incorrect version" << Endl;
		stream->close();
		return nullptr;
	}

	uint32_t sampleRate = 0, samplesCount = 0, channelsCount = 0;
	uint8_t flags = 0;
	reader >> sampleRate >> samplesCount >> channelsCount >> flags;

	// The header's counts must fit the bytes that follow before anything is allocated.
	const int32_t available = stream->available();
	Ref<StaticSoundBuffer> buffer = new StaticSoundBuffer();
	if (!fitsStream(uint64_t(std::max(available, 0)), flags, samplesCount, channelsCount))
	{
		log::error << L"Failed to create sound; unable to read samples" << Endl;
		stream->close();
		return nullptr;
	}
	if (!buffer->create(sampleRate, samplesCount, channelsCount))
	{
		log::error << L"Failed to create sound; unable to create static sound buffer" << Endl;
		stream->close();
		return nullptr;
	}

	Ref<IStream> source = stream;
	Ref<compress::InflateStream> inflate;
	if (flags & FlagCompressed)
		source = inflate = new compress::InflateStream(stream);

	bool ok = true;
	for (uint32_t c = 0; ok && c < channelsCount; ++c)
	{
		int16_t* samples = buffer->getSamplesData(c);
		ok = (flags & FlagDelta) ? readDeltaChannel(source, samples, samplesCount) : readRawChannel(source, samples, samplesCount);
	}

	// The inflate stream reads from the file stream and is therefore closed first.
	if (inflate)
		inflate->close();
	stream->close();

	if (!ok)
	{
		log::error << L"Failed to create sound; unable to read samples" << Endl;
		return nullptr;
	}
	return new Sound(buffer);
}

bool StaticSoundResource::serialize(ISerializer& serializer)
{
	// Nothing is stored in the object itself; createSound takes everything from the data stream.
	return true;
}

}
