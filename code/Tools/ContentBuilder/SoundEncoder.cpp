/*
 * Turns a Waveform into the bytes of a WAV or Ogg Vorbis file in memory. The WAV path writes a
 * fixed header and then the samples, using the little-endian put helpers. The Ogg path passes data
 * through three stages: libvorbis turns blocks of samples into packets, libogg gathers the packets
 * into pages, and appendPage() copies finished pages to the output. Neither path keeps state
 * between calls.
 */
#include "Tools/ContentBuilder/SoundEncoder.h"

#include <algorithm>
#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include "Core/Log/Log.h"

namespace game::content
{
namespace
{

// Low byte first, as RIFF requires: 0x1234 becomes 34 12. Bits above the lower 16 are dropped.
void put16(std::vector<uint8_t>& out, uint32_t value)
{
	out.push_back(uint8_t(value));
	out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
	put16(out, value & 0xFFFFu);
	put16(out, value >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(uint8_t(tag[i]));
}

void appendPage(std::vector<uint8_t>& out, const ogg_page& page)
{
	out.insert(out.end(), page.header, page.header + page.header_len);
	out.insert(out.end(), page.body, page.body + page.body_len);
}

// Any fixed number will do; it only has to be the same every run.
const int OggSerialNumber = 0x48616C76;

// Frames handed to the encoder at a time.
const int BlockFrames = 1024;

}

std::vector<uint8_t> SoundEncoder::encodeWav(const Waveform& waveform)
{
	const uint32_t dataBytes = uint32_t(waveform.samples.size() * 2);
	// Bytes per frame, a frame being one 16-bit sample for each channel: 2 for mono, 4 for stereo.
	const uint32_t blockAlign = waveform.channels * 2;
	std::vector<uint8_t> out;
	out.reserve(44 + dataBytes);
	putTag(out, "RIFF");
	// The RIFF size leaves out its own 8-byte tag and size field, so it is the 44-byte header less
	// 8, plus the samples.
	put32(out, 36 + dataBytes);
	putTag(out, "WAVE");
	putTag(out, "fmt ");
	// Size of the format fields that follow: PCM tag, channels, sample rate, bytes per second,
	// bytes per frame and bits per sample.
	put32(out, 16);
	put16(out, 1);
	put16(out, waveform.channels);
	put32(out, waveform.sampleRate);
	put32(out, waveform.sampleRate * blockAlign);
	put16(out, blockAlign);
	put16(out, 16);
	putTag(out, "data");
	put32(out, dataBytes);
	for (int16_t sample : waveform.samples)
		put16(out, uint16_t(sample));
	return out;
}

std::vector<uint8_t> SoundEncoder::encodeOgg(const Waveform& waveform, float quality)
{
	std::vector<uint8_t> out;

	vorbis_info info;
	vorbis_info_init(&info);
	if (vorbis_encode_init_vbr(&info, long(waveform.channels), long(waveform.sampleRate), quality) != 0)
	{
		korvane::log::error << L"Ogg Vorbis encoding failed; the encoder refuses " << waveform.channels << L" channels at "
			<< waveform.sampleRate << L" Hz" << korvane::Endl;
		// The info structure is initialised even when the encoder refuses, so it is cleared on
		// this path too.
		vorbis_info_clear(&info);
		return out;
	}

	vorbis_comment comment;
	vorbis_comment_init(&comment);
	vorbis_dsp_state dsp;
	vorbis_analysis_init(&dsp, &info);
	vorbis_block block;
	vorbis_block_init(&dsp, &block);
	ogg_stream_state stream;
	ogg_stream_init(&stream, OggSerialNumber);

	ogg_packet header, headerComment, headerCode;
	// A Vorbis stream must open with these three packets in this order: identification, comment
	// and codebooks.
	vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
	ogg_stream_packetin(&stream, &header);
	ogg_stream_packetin(&stream, &headerComment);
	ogg_stream_packetin(&stream, &headerCode);
	ogg_page page;
	// The headers end a page of their own, so that audio begins on a fresh page.
	while (ogg_stream_flush(&stream, &page) != 0)
		appendPage(out, page);

	const uint32_t frames = waveform.frames();
	uint32_t at = 0;
	bool ended = false;
	while (!ended)
	{
		// At most 1024 frames per round, then one round of 0: 2646 frames go in as 1024, 1024, 598
		// and 0. An empty waveform starts with the 0 round.
		const uint32_t count = std::min<uint32_t>(BlockFrames, frames - at);
		if (count == 0)
			vorbis_analysis_wrote(&dsp, 0);
		else
		{
			// The encoder wants one float array per channel, so the interleaved samples are split
			// up and scaled to the range from -1 to just below 1. Writing 0 frames instead tells
			// it that the input has ended, which makes it release its last blocks.
			float** buffer = vorbis_analysis_buffer(&dsp, int(count));
			for (uint32_t i = 0; i < count; ++i)
				for (uint32_t c = 0; c < waveform.channels; ++c)
					buffer[c][i] = float(waveform.samples[(at + i) * waveform.channels + c]) / 32768.0f;
			vorbis_analysis_wrote(&dsp, int(count));
			at += count;
		}

		// One round of input may complete no block or several, so each stage is drained before
		// more samples go in.
		while (vorbis_analysis_blockout(&dsp, &block) == 1)
		{
			vorbis_analysis(&block, nullptr);
			vorbis_bitrate_addblock(&block);
			ogg_packet packet;
			while (vorbis_bitrate_flushpacket(&dsp, &packet))
			{
				ogg_stream_packetin(&stream, &packet);
				while (ogg_stream_pageout(&stream, &page) != 0)
				{
					appendPage(out, page);
					if (ogg_page_eos(&page))
						ended = true;
				}
			}
		}
		// After the end marker there is no more input, so the loop stops even if no page carrying
		// the end flag came out of pageout.
		if (count == 0)
			ended = true;
	}
	// pageout holds back a page that is not yet full; flush forces out what remains.
	while (ogg_stream_flush(&stream, &page) != 0)
		appendPage(out, page);

	ogg_stream_clear(&stream);
	vorbis_block_clear(&block);
	vorbis_dsp_clear(&dsp);
	vorbis_comment_clear(&comment);
	vorbis_info_clear(&info);
	return out;
}

}
