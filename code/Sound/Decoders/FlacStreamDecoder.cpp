/*
 * Decodes FLAC on demand: getBlock steps libFLAC until enough samples of one format are buffered,
 * and the library calls back into State::read for bytes and State::write for samples. The
 * callbacks find their State through the data pointer, and write fills the DecodedChannels that
 * getBlock hands out from. create and rewind share one path, so playback starts again with a new
 * library decoder at byte 0. Pointers given out by getBlock may go stale with the next getBlock,
 * rewind or destroy.
 */
#include <algorithm>
#include <cmath>
#include <FLAC/stream_decoder.h>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Sound/Decoders/DecodedChannels.h"
#include "Sound/Decoders/FlacStreamDecoder.h"

namespace korvane::sound
{
namespace
{

// getBlock decodes only while fewer than 65,536 samples are ready, so at most 65,535 are waiting
// when a frame of up to 65,535 arrives: 131,070 in all, within the 131,071 allocated.
const uint32_t MaxRequest = 65536;
const uint32_t MaxFrameSamples = 65535;

}

struct FlacStreamDecoder::State
{
	IStream* source = nullptr;
	FLAC__StreamDecoder* decoder = nullptr;
	DecodedChannels& channels;

	explicit State(DecodedChannels& decoded) : channels(decoded) {}

	~State()
	{
		if (decoder)
		{
			FLAC__stream_decoder_finish(decoder);
			FLAC__stream_decoder_delete(decoder);
		}
	}

	static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
	{
		State* self = static_cast<State*>(data);
		const int32_t wanted = int32_t(std::min<size_t>(*bytes, size_t(INT32_MAX)));
		// A failed read and an empty one both count as the end of the stream, so samples already
		// decoded can still be handed out.
		const int32_t n = wanted > 0 ? self->source->read(buffer, wanted) : 0;
		if (n <= 0)
		{
			*bytes = 0;
			return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
		}
		*bytes = size_t(n);
		return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
	}

	static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
	{
		State* self = static_cast<State*>(data);
		const uint32_t bits = frame->header.bits_per_sample;
		// Channels past the second are dropped. A frame refused by the test below is skipped
		// without ending the decoding.
		const uint32_t channels = std::min(frame->header.channels, 2u);
		if (bits < 4 || bits > 32 || channels == 0 || frame->header.sample_rate == 0)
			return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
		// Never more than fits: a stream with frames beyond its own limits loses the excess.
		const uint32_t count = std::min(frame->header.blocksize, self->channels.reserve(frame->header.blocksize));
		// 16 bits give 1/32768, so -32768 becomes -1.0 and 32767 lands just under 1.0.
		const float scale = std::ldexp(1.0f, -int(bits - 1));
		float* left = self->channels.leftEnd();
		float* right = self->channels.rightEnd();
		for (uint32_t i = 0; i < count; ++i)
			left[i] = float(buffer[0][i]) * scale;
		if (channels == 2)
			for (uint32_t i = 0; i < count; ++i)
				right[i] = float(buffer[1][i]) * scale;
		// The answer can be ignored: no further frame is decoded while a change of format is
		// buffered, so a third format cannot arrive.
		self->channels.appended(count, frame->header.sample_rate, channels);
		return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
	}

	//! Decodes one metadata block or frame; false at the end of the stream or when the decoder cannot go on.
	bool step()
	{
		if (!FLAC__stream_decoder_process_single(decoder))
			return false;
		// The end of the stream, or a state the decoder cannot leave without a reset.
		return FLAC__stream_decoder_get_state(decoder) < FLAC__STREAM_DECODER_END_OF_STREAM;
	}

	static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void*)
	{
		log::error << L"Sound - FLAC error \"" << core::narrowToWide(FLAC__StreamDecoderErrorStatusString[status]) << L"\"" << Endl;
	}
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.FlacStreamDecoder", 0, FlacStreamDecoder, IStreamDecoder)

FlacStreamDecoder::FlacStreamDecoder() = default;

FlacStreamDecoder::~FlacStreamDecoder()
{
	destroy();
}

bool FlacStreamDecoder::create(IStream* stream)
{
	m_stream = stream;
	if (!m_stream)
		return false;
	if (!m_channels)
		m_channels = std::make_unique<DecodedChannels>(MaxRequest + MaxFrameSamples);
	if (!m_channels->valid())
	{
		m_channels.reset();
		return false;
	}
	rewind();
	return m_state != nullptr;
}

void FlacStreamDecoder::destroy()
{
	// State holds a reference to the channels, so it has to go first.
	m_state.reset();
	m_channels.reset();
}

double FlacStreamDecoder::getDuration() const
{
	return 0.0;
}

void FlacStreamDecoder::rewind()
{
	m_state.reset();
	if (!m_stream || !m_channels || m_stream->seek(IStream::SeekSet, 0) < 0)
		return;
	if (!open())
		m_state.reset();
}

bool FlacStreamDecoder::open()
{
	m_channels->clear();
	m_state = std::make_unique<State>(*m_channels);
	State& s = *m_state;
	s.source = m_stream;
	s.decoder = FLAC__stream_decoder_new();
	if (!s.decoder)
		return false;
	// Has to come before the decoder is initialised; libFLAC refuses the setting afterwards.
	FLAC__stream_decoder_set_md5_checking(s.decoder, false);
	// The four nulls after read stand for seek, tell, length and eof: the library only reads
	// forward, and rewind does the seeking on m_stream. The null after write is the metadata
	// callback.
	const FLAC__StreamDecoderInitStatus status = FLAC__stream_decoder_init_stream(
		s.decoder, &State::read, nullptr, nullptr, nullptr, nullptr, &State::write, nullptr, &State::error, &s);
	if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
		return false;

	// A stream without a single frame would play nothing and say nothing: refuse it here.
	while (s.channels.buffered() == 0 && s.step())
		;
	if (s.channels.buffered() == 0)
	{
		log::error << L"FLAC decoder failed; no audio in stream" << Endl;
		return false;
	}
	return true;
}

bool FlacStreamDecoder::getBlock(SampleBlock& outBlock)
{
	if (!m_state)
		return false;
	State& s = *m_state;

	// Comes before any decoding, so that the space of the previous block can be used again by
	// reserve.
	s.channels.dropHandedOut();
	const uint32_t wanted = std::min(outBlock.sampleCount, MaxRequest);
	// A block ends where the format changes; frames behind a change wait for the next request.
	while (s.channels.run() < wanted && !s.channels.formatChangeBuffered() && s.step())
		;
	if (s.channels.buffered() == 0)
		return false;

	// With 3,000 samples wanted and a change of format after 1,000, this block gets 1,000 and the
	// next one starts with the new format.
	const uint32_t count = std::min(wanted, s.channels.run());
	s.channels.handOut(count);
	outBlock.samples[0] = s.channels.left();
	outBlock.samples[1] = s.channels.channels() > 1 ? s.channels.right() : nullptr;
	outBlock.channelCount = s.channels.channels();
	outBlock.sampleRate = s.channels.sampleRate();
	outBlock.sampleCount = count;
	return true;
}

}
