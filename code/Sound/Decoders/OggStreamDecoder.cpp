/*
 * Turns an Ogg Vorbis stream into blocks of one or two float channels. Opening and rewinding share
 * one path: rewind seeks to the start, builds a new State and lets open read the three headers and
 * find the first samples. After that getBlock repeatedly calls pull, which moves data from stream
 * to pages, packets and PCM, copies what it needs into the shared DecodedChannels and then tells
 * libvorbis how much was used. A null m_state means that nothing can be played.
 */
#include <algorithm>
#include <cstring>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include "Core/Log/Log.h"
#include "Sound/Decoders/DecodedChannels.h"
#include "Sound/Decoders/OggStreamDecoder.h"

namespace korvane::sound
{
namespace
{

// open feeds once before it asks for the first page, so that page must be complete within the
// first read.
const int32_t ReadSize = 8192;
const uint32_t BufferSamples = 65536;

// Vorbis orders the front channels left, centre, right from three channels on (four channels
// are front left, front right, rear left, rear right).
uint32_t rightChannel(uint32_t channels)
{
	// Gives the index of front right: 0 for mono, 1 for two or four channels, otherwise 2, as in
	// 5.1 where centre sits at 1.
	if (channels < 2)
		return 0;
	return (channels == 2 || channels == 4) ? 1 : 2;
}

}

struct OggStreamDecoder::State
{
	ogg_sync_state sync;
	ogg_stream_state stream;
	ogg_page page;
	ogg_packet packet;
	vorbis_info info;
	vorbis_comment comment;
	vorbis_dsp_state dsp;
	vorbis_block block;
	DecodedChannels& channels;
	// These three flags record which library structures have been initialised, so a State
	// abandoned halfway through open clears only those.
	bool streamReady = false;
	bool infoReady = false;
	bool dspReady = false;
	// Both start true because nothing is buffered yet; pull clears one when it has a page or
	// packet to draw from and sets it again when that runs dry.
	bool needPage = true;
	bool needPacket = true;

	explicit State(DecodedChannels& decoded)
		: channels(decoded)
	{
		ogg_sync_init(&sync);
	}

	~State()
	{
		// Teardown runs against the order of setup: the block refers to the dsp state, and the dsp
		// state refers to info, so info must outlive both.
		if (dspReady)
		{
			vorbis_block_clear(&block);
			vorbis_dsp_clear(&dsp);
		}
		if (infoReady)
		{
			vorbis_comment_clear(&comment);
			vorbis_info_clear(&info);
		}
		if (streamReady)
			ogg_stream_clear(&stream);
		ogg_sync_clear(&sync);
	}

	//! Bytes read into the sync state; 0 at the end of the stream.
	int32_t feed(IStream* source)
	{
		char* buffer = ogg_sync_buffer(&sync, ReadSize);
		if (!buffer)
			return 0;
		// A read error is treated like the end of the stream; only the bytes really read are
		// committed to the sync state.
		const int32_t n = source->read(buffer, ReadSize);
		if (n <= 0)
			return 0;
		ogg_sync_wrote(&sync, n);
		return n;
	}

	/*! Decoded samples waiting in the synthesis state, decoding packets and reading pages as
	 * needed; 0 at the end of the stream.
	 */
	int pull(IStream* source, float**& outPcm)
	{
		for (;;)
		{
			if (!needPacket)
			{
				// This reports samples without consuming them: until the caller calls
				// vorbis_synthesis_read, another pull returns the same ones. The first audio
				// packet yields none, since Vorbis needs a second block to overlap with, and the
				// loop then fetches another packet.
				const int available = vorbis_synthesis_pcmout(&dsp, &outPcm);
				if (available > 0)
					return available;
				needPacket = true;
			}

			while (needPage)
			{
				const int r = ogg_sync_pageout(&sync, &page);
				if (r == 1)
				{
					ogg_stream_pagein(&stream, &page);
					needPage = false;
				}
				else if (r == 0)
				{
					if (feed(source) == 0)
						return 0;
				}
				else
					log::warning << L"Ogg decoder; corrupt or missing data in stream" << Endl;
			}

			const int r = ogg_stream_packetout(&stream, &packet);
			if (r == 0)
			{
				// The buffered pages hold no further complete packet; one may be continued on the
				// next page.
				needPage = true;
				continue;
			}
			// A gap (r < 0) has no packet; the next one follows.
			if (r < 0)
				continue;
			if (vorbis_synthesis(&block, &packet) == 0)
				vorbis_synthesis_blockin(&dsp, &block);
			needPacket = false;
		}
	}
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.OggStreamDecoder", 0, OggStreamDecoder, IStreamDecoder)

OggStreamDecoder::OggStreamDecoder() = default;

OggStreamDecoder::~OggStreamDecoder()
{
	destroy();
}

bool OggStreamDecoder::create(IStream* stream)
{
	m_stream = stream;
	if (!m_stream)
		return false;
	if (!m_channels)
		m_channels = std::make_unique<DecodedChannels>(BufferSamples);
	if (!m_channels->valid())
	{
		m_channels.reset();
		return false;
	}
	// rewind returns nothing, so whether opening worked is read from m_state.
	rewind();
	return m_state != nullptr;
}

void OggStreamDecoder::destroy()
{
	m_state.reset();
	m_channels.reset();
}

double OggStreamDecoder::getDuration() const
{
	return 0.0;
}

void OggStreamDecoder::rewind()
{
	// The old state goes before the seek, so a failed seek or open leaves the decoder silent
	// instead of decoding from a stale position.
	m_state.reset();
	if (!m_stream || !m_channels || m_stream->seek(IStream::SeekSet, 0) < 0)
		return;
	if (!open())
		m_state.reset();
}

bool OggStreamDecoder::open()
{
	m_channels->clear();
	m_state = std::make_unique<State>(*m_channels);
	State& s = *m_state;

	s.feed(m_stream);
	if (ogg_sync_pageout(&s.sync, &s.page) != 1)
	{
		log::error << L"Failed to create Ogg stream, not OGG bitstream" << Endl;
		return false;
	}
	// The stream state takes the first page's serial number; pages with another number are
	// rejected by ogg_stream_pagein.
	ogg_stream_init(&s.stream, ogg_page_serialno(&s.page));
	s.streamReady = true;
	vorbis_info_init(&s.info);
	vorbis_comment_init(&s.comment);
	s.infoReady = true;

	if (ogg_stream_pagein(&s.stream, &s.page) < 0)
	{
		log::error << L"Failed to create Ogg stream, error reading first page" << Endl;
		return false;
	}
	if (ogg_stream_packetout(&s.stream, &s.packet) != 1)
	{
		log::error << L"Failed to create Ogg stream, error reading initial header packet" << Endl;
		return false;
	}
	if (vorbis_synthesis_headerin(&s.info, &s.comment, &s.packet) < 0)
	{
		log::error << L"Failed to create Ogg stream, this Ogg bitstream does not contain Vorbis audio data" << Endl;
		return false;
	}

	// Counts the comment and setup headers that follow the identification header. Each loop stops
	// at two, so no audio packet is passed to vorbis_synthesis_headerin, and more bytes are read
	// only when the buffered pages run out.
	int32_t headers = 0;
	while (headers < 2)
	{
		while (headers < 2)
		{
			const int r = ogg_sync_pageout(&s.sync, &s.page);
			if (r == 0)
				break;
			if (r < 0)
				continue;
			ogg_stream_pagein(&s.stream, &s.page);
			while (headers < 2)
			{
				const int p = ogg_stream_packetout(&s.stream, &s.packet);
				if (p == 0)
					break;
				if (p < 0 || vorbis_synthesis_headerin(&s.info, &s.comment, &s.packet) < 0)
				{
					log::error << L"Failed to create Ogg stream, corrupt secondary header" << Endl;
					return false;
				}
				++headers;
			}
		}
		if (headers < 2 && s.feed(m_stream) == 0)
		{
			log::error << L"Failed to create Ogg stream, end of stream before finding all Vorbis headers" << Endl;
			return false;
		}
	}

	if (s.info.channels < 1 || s.info.rate < 1)
	{
		log::error << L"Failed to create Ogg stream, this Ogg bitstream does not contain Vorbis audio data" << Endl;
		return false;
	}
	if (vorbis_synthesis_init(&s.dsp, &s.info) != 0)
	{
		log::error << L"Failed to create Ogg stream, corrupt secondary header" << Endl;
		return false;
	}
	vorbis_block_init(&s.dsp, &s.block);
	s.dspReady = true;
	s.needPage = true;
	s.needPacket = true;

	// Headers without a single audio packet would play nothing and say nothing: refuse them here.
	// The samples found stay in the synthesis state for the first block.
	float** pcm = nullptr;
	if (s.pull(m_stream, pcm) == 0)
	{
		log::error << L"Ogg decoder failed; no audio in stream" << Endl;
		return false;
	}
	return true;
}

bool OggStreamDecoder::getBlock(SampleBlock& outBlock)
{
	if (!m_state)
		return false;
	State& s = *m_state;

	const uint32_t channels = uint32_t(s.info.channels);
	const uint32_t outChannels = std::min(channels, 2u);
	const uint32_t right = rightChannel(channels);
	// A larger request is cut to the buffer size; the caller learns the real count from
	// sampleCount.
	const uint32_t wanted = std::min(outBlock.sampleCount, BufferSamples);
	s.channels.clear();
	uint32_t written = 0;
	while (written < wanted)
	{
		float** pcm = nullptr;
		const int available = s.pull(m_stream, pcm);
		// The end: what was decoded so far is still delivered.
		if (available <= 0)
			break;
		// With 1500 wanted and 1024 available per pull, the first pass takes 1024 and the second
		// 476; the other 548 stay in the synthesis state for the next call, provided reserve
		// grants the room.
		const uint32_t take = std::min({ uint32_t(available), wanted - written, s.channels.reserve(wanted - written) });
		std::memcpy(s.channels.leftEnd(), pcm[0], take * sizeof(float));
		if (channels > 1)
			std::memcpy(s.channels.rightEnd(), pcm[right], take * sizeof(float));
		s.channels.appended(take, uint32_t(s.info.rate), outChannels);
		// Must follow the copies, as pcm points into libvorbis's own memory.
		vorbis_synthesis_read(&s.dsp, int(take));
		written += take;
	}
	if (written == 0)
		return false;

	// The block borrows the decoder's buffers, which the next getBlock or rewind clears for reuse
	// and destroy frees.
	outBlock.samples[0] = s.channels.left();
	outBlock.samples[1] = channels > 1 ? s.channels.right() : nullptr;
	outBlock.channelCount = outChannels;
	outBlock.sampleRate = uint32_t(s.info.rate);
	outBlock.sampleCount = written;
	return true;
}

}
