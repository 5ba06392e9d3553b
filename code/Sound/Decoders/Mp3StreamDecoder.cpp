#include <algorithm>
#include <cstring>
#include <mad.h>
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
	if (!m_state->channels.valid())
	{
		m_state.reset();
		return false;
	}
	rewind();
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
	m_stream->seek(IStream::SeekSet, 0);
	m_state->reset();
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
		mad_synth_frame(&s.synth, &s.frame);
		break;
	}

	const mad_pcm& pcm = s.synth.pcm;
	const uint32_t count = std::min<uint32_t>(pcm.length, s.channels.reserve(pcm.length));
	float* left = s.channels.leftEnd();
	float* right = s.channels.rightEnd();
	for (uint32_t i = 0; i < count; ++i)
	{
		left[i] = float(pcm.samples[0][i]) * FixedScale;
		right[i] = pcm.channels >= 2 ? float(pcm.samples[1][i]) * FixedScale : 0.0f;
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
	while (s.channels.buffered() == 0)
	{
		if (!decodeFrame())
			return false;
	}

	const uint32_t available = std::min(outBlock.sampleCount, s.channels.buffered());
	// Multiples of four keep the mixer's four-wide steps on whole samples; a request below four
	// still gets what it asked for.
	uint32_t count = available & ~3u;
	if (count == 0)
		count = available;
	s.channels.handOut(count);

	outBlock.samples[0] = s.channels.left();
	outBlock.samples[1] = s.channels.right();
	outBlock.channelCount = 2;
	outBlock.sampleRate = s.channels.sampleRate();
	outBlock.sampleCount = count;
	return count > 0;
}

}
