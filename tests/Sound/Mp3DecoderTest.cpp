#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Sound/Decoders/Mp3StreamDecoder.h"
#include "DecoderTestSupport.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;

namespace
{

class Mp3DecoderTest : public DecoderFileTest
{
};

// An ID3v2 tag of the given version around a body, its size syncsafe; with a footer when asked.
std::vector<uint8_t> id3v2Tag(uint8_t version, const std::vector<uint8_t>& body, bool footer)
{
	const uint32_t size = uint32_t(body.size());
	const uint8_t sizeBytes[4] = { uint8_t((size >> 21) & 0x7F), uint8_t((size >> 14) & 0x7F), uint8_t((size >> 7) & 0x7F), uint8_t(size & 0x7F) };
	std::vector<uint8_t> tag = { 'I', 'D', '3', version, 0, uint8_t(footer ? 0x10 : 0) };
	tag.insert(tag.end(), sizeBytes, sizeBytes + 4);
	tag.insert(tag.end(), body.begin(), body.end());
	if (footer)
	{
		tag.insert(tag.end(), { '3', 'D', 'I', version, 0, 0x10 });
		tag.insert(tag.end(), sizeBytes, sizeBytes + 4);
	}
	return tag;
}

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts)
{
	std::vector<uint8_t> all;
	for (const auto& part : parts)
		all.insert(all.end(), part.begin(), part.end());
	return all;
}

TEST_F(Mp3DecoderTest, InfoFrameDelayAndPaddingAreCut)
{
	// ffmpeg writes an Info frame (a Xing frame for VBR) with a LAME tag holding the encoder delay
	// and the padding; its decode, like ours, gives exactly the source's samples. Lengths are odd
	// so the padding is never a round figure. MPEG-1 and MPEG-2, mono and stereo place the tag
	// behind side information of 17, 32 and 9 bytes.
	const struct { uint32_t rate; uint32_t channels; uint32_t length; const char* options; } cases[] = {
		{ 44100, 2, 57331, "-b:a 128k" },
		{ 44100, 1, 44101, "-b:a 96k" },
		{ 48000, 2, 30001, "-q:a 2" },
		{ 22050, 1, 22051, "-b:a 64k" },
		{ 24000, 2, 9999, "-q:a 5" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, " + c.options);
		const std::string wav = path("in.wav"), mp3 = path("in.mp3");
		ASSERT_TRUE(runTool("sox -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -n -b 16 '" + wav + "' synth "
			+ std::to_string(c.length) + "s sine 440 sine 660 vol 0.6"));
		ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -i '" + wav + "' -c:a libmp3lame " + c.options + " '" + mp3 + "'"));
		const auto expected = ffmpegFloats(mp3, c.channels);
		ASSERT_EQ(expected[0].size(), c.length) << "ffmpeg's decode";

		Ref<Mp3StreamDecoder> decoder = open<Mp3StreamDecoder>(readFileBytes(mp3));
		ASSERT_TRUE(decoder);
		const Decoded decoded = decodeAll(decoder, 1024);
		EXPECT_EQ(decoded.sampleRate, c.rate);
		ASSERT_EQ(decoded.channels.size(), 2u);
		ASSERT_EQ(decoded.channels[0].size(), c.length);
		// Sample for sample in line with ffmpeg: one sample off would differ by far more.
		for (uint32_t ch = 0; ch < c.channels; ++ch)
			EXPECT_LT(maxDifference(decoded.channels[ch], expected[ch], c.length), 1.0f / 4096.0f) << "channel " << ch;
		// Every block but the last is a multiple of four.
		for (std::size_t b = 0; b + 1 < decoded.blockSizes.size(); ++b)
			EXPECT_EQ(decoded.blockSizes[b] % 4, 0u) << "block " << b;

		// Played again from the start, the same samples: a loop has no gap and no click.
		decoder->rewind();
		const Decoded again = decodeAll(decoder, 1000);
		EXPECT_EQ(again.channels, decoded.channels);
	}
}

TEST_F(Mp3DecoderTest, Id3v2TagsAreSkippedBySize)
{
	const std::string wav = path("in.wav"), plain = path("plain.mp3"), pictured = path("pictured.mp3"), cover = path("cover.png");
	const std::string loud = path("loud.mp3");
	ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.5 sine 440 sine 554 vol 0.5"));
	// Without an Info frame, so that only the tags make a difference.
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -i '" + wav + "' -c:a libmp3lame -write_xing 0 -id3v2_version 0 '" + plain + "'"));
	// A cover picture of noise: a tag of 65 kB whose bytes a search for frames could take as audio.
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -f lavfi -i 'color=c=gray:s=160x160,format=rgb24,noise=alls=100:allf=u' -frames:v 1 '" + cover + "'"));
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -i '" + wav + "' -i '" + cover + "' -map 0:a -map 1:v -c:a libmp3lame -c:v copy -write_xing 0 -id3v2_version 3 '"
		+ pictured + "'"));
	// Real frames of a loud square wave, to hide in tags: found by a search, they would play.
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -f lavfi -i 'aevalsrc=0.9*sgn(sin(2*PI*300*t)):s=44100:d=1' -ac 2 -c:a libmp3lame -write_xing 0 -id3v2_version 0 '"
		+ loud + "'"));
	const std::vector<uint8_t> plainBytes = readFileBytes(plain), loudBytes = readFileBytes(loud), picturedBytes = readFileBytes(pictured);
	ASSERT_GT(picturedBytes.size(), plainBytes.size() + 60000);
	const std::vector<uint8_t> frames(loudBytes.begin() + loudBytes.size() / 3, loudBytes.begin() + loudBytes.size() / 3 + 3000);

	Ref<Mp3StreamDecoder> reference = open<Mp3StreamDecoder>(plainBytes);
	ASSERT_TRUE(reference);
	const Decoded expected = decodeAll(reference, 1024);
	ASSERT_EQ(expected.channels.size(), 2u);
	ASSERT_GE(expected.channels[0].size(), 22050u);

	const struct { const char* name; std::vector<uint8_t> bytes; } cases[] = {
		{ "cover picture", picturedBytes },
		{ "frames in a tag", concat({ id3v2Tag(3, frames, false), plainBytes }) },
		{ "tag with a footer, then a tag of frames", concat({ id3v2Tag(4, { 1, 2, 3, 4 }, true), id3v2Tag(4, frames, false), plainBytes }) },
		{ "empty tag", concat({ id3v2Tag(3, {}, false), plainBytes }) },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		Ref<Mp3StreamDecoder> decoder = open<Mp3StreamDecoder>(c.bytes);
		ASSERT_TRUE(decoder);
		const Decoded decoded = decodeAll(decoder, 1024);
		ASSERT_EQ(decoded.channels.size(), 2u);
		ASSERT_EQ(decoded.channels[0].size(), expected.channels[0].size());
		EXPECT_EQ(decoded.channels, expected.channels);
		// Rewinding skips the tags again.
		decoder->rewind();
		EXPECT_EQ(decodeAll(decoder, 1024).channels, expected.channels);
	}

	// A tag that claims more than the stream holds leaves no audio.
	korvane::test::LogCapture errors;
	std::vector<uint8_t> overlong = concat({ id3v2Tag(3, frames, false), plainBytes });
	overlong[6] = 0x7F;
	EXPECT_FALSE(open<Mp3StreamDecoder>(overlong));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"MP3 decoder failed; no audio in stream" });
}

}
