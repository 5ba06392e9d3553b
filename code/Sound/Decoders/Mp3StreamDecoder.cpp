#include <algorithm>
#include <cstring>
#include <mad.h>
#include "Core/Io/ReadExact.h"
#include "Core/Log/Log.h"
#include "Sound/Decoders/DecodedChannels.h"
#include "Sound/Decoders/Mp3StreamDecoder.h"

namespace korvane::sound
{
namespace
{

const uint32_t InputSize = 8192;
const uint32_t BufferSamples = 65536;

// libmad's samples are fixed point with 28 fraction bits.
const float FixedScale = 1.0f / float(1 << MAD_F_FRACBITS);

// A decoder of libmad's kind gives every sample 529 samples late (528 and one, as the LAME tag's
// convention counts them); the tag's own delay counts only the encoder's side, so both are cut.
// ffmpeg's decodes cut the same and come out at the source's length.
const uint32_t DecoderDelay = 529;

uint32_t be32(const uint8_t* p)
{
	return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

/*! Moves the stream past the ID3v2 tags at its start (each sized by its header: a 28-bit
 * syncsafe size, plus a 10-byte footer when its flag is set). False when a seek fails.
 */
bool skipId3v2Tags(IStream* stream)
{
	int64_t position = 0;
	for (;;)
	{
		uint8_t header[10];
		const bool tag = readExact(stream, header, 10) && std::memcmp(header, "ID3", 3) == 0 && header[3] != 0xFF
			&& header[4] != 0xFF && ((header[6] | header[7] | header[8] | header[9]) & 0x80) == 0;
		if (!tag)
			return stream->seek(IStream::SeekSet, int32_t(position)) >= 0;
		const uint32_t size = (uint32_t(header[6]) << 21) | (uint32_t(header[7]) << 14) | (uint32_t(header[8]) << 7) | header[9];
		position += 10 + int64_t(size) + ((header[5] & 0x10) ? 10 : 0);
		if (position > INT32_MAX || stream->seek(IStream::SeekSet, int32_t(position)) < 0)
			return false;
	}
}

struct InfoFrame
{
	bool found = false;
	bool lameTag = false;
	uint32_t encoderDelay = 0;
	uint32_t padding = 0;
};

/*! A Layer III frame that carries a Xing or Info header behind its side information instead of
 * audio, with the encoder delay and padding of the LAME tag that may follow it.
 */
InfoFrame readInfoFrame(const mad_header& header, const uint8_t* frame, std::size_t length)
{
	InfoFrame info;
	if (header.layer != MAD_LAYER_III)
		return info;
	const bool lowRate = (header.flags & MAD_FLAG_LSF_EXT) != 0;
	const bool mono = header.mode == MAD_MODE_SINGLE_CHANNEL;
	const std::size_t sideInfo = lowRate ? (mono ? 9 : 17) : (mono ? 17 : 32);
	const std::size_t at = 4 + ((header.flags & MAD_FLAG_PROTECTION) ? 2 : 0) + sideInfo;
	if (length < at + 8 || (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0))
		return info;
	info.found = true;

	// Frame count, byte count, seek table and quality, each present when its flag is set.
	const uint32_t flags = be32(frame + at + 4);
	const std::size_t lame = at + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
	// The tag starts with the encoder's name; delay and padding are 12 bits each at byte 21.
	if (length >= lame + 24 && (std::memcmp(frame + lame, "LAME", 4) == 0 || std::memcmp(frame + lame, "Lavf", 4) == 0
		|| std::memcmp(frame + lame, "Lavc", 4) == 0))
	{
		const uint8_t* p = frame + lame + 21;
		info.lameTag = true;
		info.encoderDelay = (uint32_t(p[0]) << 4) | (p[1] >> 4);
		info.padding = (uint32_t(p[1] & 0x0F) << 8) | p[2];
	}
	return info;
}

}

struct Mp3StreamDecoder::State
{
	mad_stream stream;
	mad_frame frame;
	mad_synth synth;
	// The guard behind the input lets libmad decode the last frame of the file.
	uint8_t input[InputSize + MAD_BUFFER_GUARD];
	DecodedChannels channels{ BufferSamples };
	bool guardAdded = false;
	// The next frame is the first of the stream, which may be an info frame.
	bool firstFrame = true;
	// No frame follows: the buffered samples are the last.
	bool ended = false;
	// Samples still to cut from the start, and the padding never handed out at the end.
	uint32_t skip = 0;
	uint32_t padding = 0;

	State()
	{
		mad_stream_init(&stream);
		mad_frame_init(&frame);
		mad_synth_init(&synth);
	}

	~State()
	{
		finish();
	}

	void finish()
	{
		mad_synth_finish(&synth);
		mad_frame_finish(&frame);
		mad_stream_finish(&stream);
	}

	void reset()
	{
		finish();
		mad_stream_init(&stream);
		mad_frame_init(&frame);
		mad_synth_init(&synth);
		channels.clear();
		guardAdded = false;
		firstFrame = true;
		ended = false;
		skip = 0;
		padding = 0;
	}

	//! Samples that may be handed out now: up to a change of format, and never the end's padding.
	uint32_t available() const
	{
		if (channels.formatChangeBuffered())
			return channels.run();
		return channels.buffered() > padding ? channels.buffered() - padding : 0;
	}
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.Mp3StreamDecoder", 0, Mp3StreamDecoder, IStreamDecoder)

Mp3StreamDecoder::Mp3StreamDecoder() = default;

Mp3StreamDecoder::~Mp3StreamDecoder()
{
	destroy();
}

bool Mp3StreamDecoder::create(IStream* stream)
{
	m_stream = stream;
	if (!m_stream)
		return false;
	m_state = std::make_unique<State>();
	if (!m_state->channels.valid() || !open())
	{
		m_state.reset();
		return false;
	}
	return true;
}

void Mp3StreamDecoder::destroy()
{
	m_state.reset();
}

double Mp3StreamDecoder::getDuration() const
{
	return 0.0;
}

void Mp3StreamDecoder::rewind()
{
	if (!m_state || !m_stream)
		return;
	open();
}

bool Mp3StreamDecoder::open()
{
	State& s = *m_state;
	s.reset();
	// A tag's picture or text could hold bytes that look like frames; never decode them.
	if (m_stream->seek(IStream::SeekSet, 0) < 0 || !skipId3v2Tags(m_stream))
		s.ended = true;
	// Decoded up to the first sample that will be heard, so that a stream without one (no frame at
	// all, or nothing left once delay and padding are cut) is refused here instead of playing nothing.
	while (!s.ended && s.available() == 0)
	{
		if (!decodeFrame())
			s.ended = true;
	}
	if (s.available() == 0)
	{
		log::error << L"MP3 decoder failed; no audio in stream" << Endl;
		return false;
	}
	return true;
}

bool Mp3StreamDecoder::decodeFrame()
{
	State& s = *m_state;
	for (;;)
	{
		if (s.stream.buffer == nullptr || s.stream.error == MAD_ERROR_BUFLEN)
		{
			uint32_t kept = 0;
			if (s.stream.next_frame)
				kept = uint32_t(s.stream.bufend - s.stream.next_frame);
			// A frame larger than the whole input can never complete; start over behind it.
			if (kept >= InputSize)
				kept = 0;
			if (kept > 0)
				std::memmove(s.input, s.stream.next_frame, kept);
			const int32_t n = m_stream->read(s.input + kept, int32_t(InputSize - kept));
			uint32_t length = kept;
			if (n > 0)
				length += uint32_t(n);
			else if (!s.guardAdded && kept > 0)
			{
				std::memset(s.input + kept, 0, MAD_BUFFER_GUARD);
				length += MAD_BUFFER_GUARD;
				s.guardAdded = true;
			}
			else
				return false;
			mad_stream_buffer(&s.stream, s.input, length);
			s.stream.error = MAD_ERROR_NONE;
		}

		if (mad_frame_decode(&s.frame, &s.stream) != 0)
		{
			if (MAD_RECOVERABLE(s.stream.error) || s.stream.error == MAD_ERROR_BUFLEN)
				continue;
			log::error << L"Sound - Unrecoverable MP3 decode error" << Endl;
			return false;
		}

		if (s.firstFrame)
		{
			s.firstFrame = false;
			const InfoFrame info = readInfoFrame(s.frame.header, s.stream.this_frame, std::size_t(s.stream.next_frame - s.stream.this_frame));
			if (info.found)
			{
				if (info.lameTag)
				{
					s.skip = info.encoderDelay + DecoderDelay;
					s.padding = info.padding > DecoderDelay ? info.padding - DecoderDelay : 0;
				}
				continue;
			}
		}
		mad_synth_frame(&s.synth, &s.frame);
		break;
	}

	const mad_pcm& pcm = s.synth.pcm;
	const uint32_t skipped = std::min<uint32_t>(s.skip, pcm.length);
	s.skip -= skipped;
	const uint32_t wanted = pcm.length - skipped;
	const uint32_t count = std::min(wanted, s.channels.reserve(wanted));
	float* left = s.channels.leftEnd();
	float* right = s.channels.rightEnd();
	for (uint32_t i = 0; i < count; ++i)
	{
		left[i] = float(pcm.samples[0][skipped + i]) * FixedScale;
		right[i] = pcm.channels >= 2 ? float(pcm.samples[1][skipped + i]) * FixedScale : 0.0f;
	}
	if (count > 0 && pcm.samplerate != 0)
		s.channels.appended(count, pcm.samplerate, 2);
	return true;
}

bool Mp3StreamDecoder::getBlock(SampleBlock& outBlock)
{
	if (!m_state)
		return false;
	State& s = *m_state;

	s.channels.dropHandedOut();
	// Whole multiples of four while the stream lasts, so a frame's last few samples wait for the
	// next frame instead of going out as a block of their own.
	while (!s.ended && !s.channels.formatChangeBuffered() && s.available() < 4)
	{
		if (!decodeFrame())
			s.ended = true;
	}

	const uint32_t available = std::min(outBlock.sampleCount, s.available());
	if (available == 0)
		return false;
	uint32_t count = available & ~3u;
	if (count == 0)
		count = available;
	s.channels.handOut(count);

	outBlock.samples[0] = s.channels.left();
	outBlock.samples[1] = s.channels.right();
	outBlock.channelCount = 2;
	outBlock.sampleRate = s.channels.sampleRate();
	outBlock.sampleCount = count;
	return true;
}

}
