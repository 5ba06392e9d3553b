/*
 * Checks the FLAC, Ogg Vorbis and MP3 stream decoders against files made on the spot by sox and
 * ffmpeg. A tool encodes a synthesised tone and decodes it again as the reference, while the
 * decoder under test reads the same bytes from memory and has its blocks joined up for comparison.
 * FLAC is lossless and must match exactly; the lossy formats get a tolerance. Further tests cover
 * block sizes, two streams joined together, streams refused at opening and damaged input. Both
 * tools must be installed, since a failing command ends the test.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Math/Random.h"
#include "Sound/Decoders/FlacStreamDecoder.h"
#include "Sound/Decoders/Mp3StreamDecoder.h"
#include "Sound/Decoders/OggStreamDecoder.h"
#include "DecoderTestSupport.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;

namespace
{

// Adds no state of its own; it gives these tests a suite name over the shared file helpers.
class LibraryDecoderTest : public DecoderFileTest
{
};

// Flips bytes all over a copy, from the given offset on.
std::vector<uint8_t> damaged(std::vector<uint8_t> bytes, uint32_t seed, std::size_t from, uint32_t flips)
{
	Random random(seed);
	// The size test keeps the remainder from dividing by zero when nothing lies beyond the offset.
	// XOR with 1 to 255 changes the byte at every flip, though two flips may land on the same
	// place. The seed fixes the damage, so a failure can be repeated.
	for (uint32_t i = 0; i < flips && bytes.size() > from; ++i)
		bytes[from + random.next() % (bytes.size() - from)] ^= uint8_t(1 + random.next() % 255);
	return bytes;
}

TEST_F(LibraryDecoderTest, FlacDecodesExactly)
{
	// 16-bit is the sample / 2^15, 24-bit the sample / 2^23: sox's raw 16- and 32-bit integer
	// decodes scale to the same floats without rounding. The last case has frames of 65,535
	// samples, the largest a stream may have.
	const struct { const char* make; uint32_t channels; uint32_t rate; const char* raw; float scale; } cases[] = {
		{ "sox -n -r 44100 -c 2 -b 16 '%s' synth 0.4 sine 440 sine 554 vol 0.8", 2, 44100, "s16", 1.0f / 32768.0f },
		{ "sox -n -r 48000 -c 2 -b 24 '%s' synth 0.3 sine 300 sine 1000 vol 0.9", 2, 48000, "s32", 1.0f / 2147483648.0f },
		{ "sox -n -r 22050 -c 1 -b 16 '%s' synth 0.3 sine 200 vol 0.7", 1, 22050, "s16", 1.0f / 32768.0f },
		{ "sox -n -r 44100 -c 2 -b 16 -t wav - synth 3.2 sine 440 sine 554 vol 0.5 | ffmpeg -loglevel error -y -i - -c:a flac -frame_size 65535 '%s'", 2, 44100, "s16", 1.0f / 32768.0f },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.make);
		const std::string flac = path("in.flac"), raw = path("in.raw");
		char command[512];
		std::snprintf(command, sizeof(command), c.make, flac.c_str());
		ASSERT_TRUE(runTool(command));
		ASSERT_TRUE(runTool("sox '" + flac + "' -t " + c.raw + " '" + raw + "'"));
		std::vector<float> interleaved;
		// sox writes a 24-bit sample into 32 bits shifted up by 8, so sample 1 is read as 256, and
		// 256 / 2^31 = 2^-23. The float holds such a value exactly because the low 8 bits are
		// zero, leaving at most 24 significant bits.
		if (std::string(c.raw) == "s16")
			for (const int16_t v : readRaw<int16_t>(raw))
				interleaved.push_back(float(v) * c.scale);
		else
			for (const int32_t v : readRaw<int32_t>(raw))
				interleaved.push_back(float(v) * c.scale);
		const auto expected = deinterleave(interleaved, c.channels);

		Ref<FlacStreamDecoder> decoder = open<FlacStreamDecoder>(readFileBytes(flac));
		ASSERT_TRUE(decoder);
		// Neither request divides 65,535, so in the last case blocks begin and end inside frames:
		// 3.2 s is 141120 samples, two full frames and 10050 more. The second pass also shows that
		// rewind returns to the first sample.
		for (const uint32_t request : { 1024u, 4095u })
		{
			decoder->rewind();
			const Decoded decoded = decodeAll(decoder, request);
			EXPECT_EQ(decoded.sampleRate, c.rate);
			EXPECT_EQ(decoded.channelCount, c.channels);
			for (uint32_t ch = 0; ch < c.channels; ++ch)
			{
				ASSERT_EQ(decoded.channels[ch].size(), expected[ch].size());
				for (std::size_t i = 0; i < expected[ch].size(); ++i)
					ASSERT_EQ(decoded.channels[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
			}
			// At the end of the stream the decoder keeps answering false.
			SampleBlock block;
			block.sampleCount = request;
			EXPECT_FALSE(decoder->getBlock(block));
		}
	}
}

TEST_F(LibraryDecoderTest, OggDecodesWithinVorbisTolerance)
{
	// sox decodes through vorbisfile to 16 bits, so the reference is within half a 16-bit step
	// plus rounding of the float synthesis: 2^-14. Six channels keep front left and right
	// (Vorbis order: left, centre, right, ...).
	const struct { const char* channelsOption; uint32_t channels; uint32_t right; } cases[] = {
		{ "-c 2", 2, 1 },
		{ "-c 6", 6, 2 },
		{ "-c 1", 1, 0 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.channels);
		const std::string ogg = path("in.ogg");
		ASSERT_TRUE(runTool(std::string("sox -n -r 44100 ") + c.channelsOption + " '" + ogg + "' synth 0.5 sine 220 sine 330 sine 440 sine 550 sine 660 sine 770 vol 0.5"));
		const auto expected = soxFloats(ogg, c.channels);

		Ref<OggStreamDecoder> decoder = open<OggStreamDecoder>(readFileBytes(ogg));
		ASSERT_TRUE(decoder);
		const uint32_t request = 1024;
		const Decoded decoded = decodeAll(decoder, request);
		EXPECT_EQ(decoded.sampleRate, 44100u);
		// Streams with more than two channels are cut down to two. The others are not mixed in, as
		// the comparison with the plain front channels below shows.
		EXPECT_EQ(decoded.channelCount, std::min(c.channels, 2u));
		// Every sample, the last partial block included: 22050 is 21 blocks and 546 samples.
		ASSERT_EQ(decoded.channels.size(), std::min(c.channels, 2u));
		ASSERT_EQ(decoded.channels[0].size(), expected[0].size());
		ASSERT_EQ(decoded.blockSizes.size(), 22u);
		// Blocks before the last must be full, so the decoder has to join Vorbis packets until the
		// request is met. The MP3 decoder, by contrast, may hand out a short block in mid-stream.
		for (std::size_t b = 0; b + 1 < decoded.blockSizes.size(); ++b)
			EXPECT_EQ(decoded.blockSizes[b], request);
		EXPECT_EQ(decoded.blockSizes.back(), 546u);
		const std::size_t got = decoded.channels[0].size();
		EXPECT_LT(maxDifference(decoded.channels[0], expected[0], got), 1.0f / 16384.0f);
		// right is the reference channel that the second output must match: 2 for six channels,
		// since 1 is the centre. Mono has no second output, so its 0 goes unused.
		if (c.channels > 1)
		{
			EXPECT_LT(maxDifference(decoded.channels[1], expected[c.right], got), 1.0f / 16384.0f);
		}
	}
}

TEST_F(LibraryDecoderTest, OggStreamsShorterThanARequestPlay)
{
	// Shorter than one request, and ending anywhere in a block: all of it is heard, then the end.
	const struct { uint32_t length; uint32_t request; } cases[] = {
		{ 441, 1024 }, { 100, 4096 }, { 3000, 1024 }, { 3000, 1000 }, { 5000, 65536 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.length) + " samples asked for " + std::to_string(c.request));
		const std::string ogg = path("short.ogg");
		// The s after the length makes sox count samples instead of seconds.
		ASSERT_TRUE(runTool("sox -r 44100 -c 1 -n '" + ogg + "' synth " + std::to_string(c.length) + "s sine 440 vol 0.5"));
		const auto expected = soxFloats(ogg, 1);
		ASSERT_EQ(expected[0].size(), c.length);

		Ref<OggStreamDecoder> decoder = open<OggStreamDecoder>(readFileBytes(ogg));
		ASSERT_TRUE(decoder);
		const Decoded decoded = decodeAll(decoder, c.request);
		ASSERT_EQ(decoded.channels.size(), 1u) << "nothing was heard";
		ASSERT_EQ(decoded.channels[0].size(), c.length);
		// Length / request rounded up: 3000 by 1024 gives 4023 / 1024 = 3 blocks, and 3000 by 1000
		// gives 3999 / 1000 = 3, so an exact fit must not add an empty block.
		EXPECT_EQ(decoded.blockSizes.size(), (c.length + c.request - 1) / c.request);
		EXPECT_LT(maxDifference(decoded.channels[0], expected[0], c.length), 1.0f / 16384.0f);
		SampleBlock block;
		block.sampleCount = c.request;
		EXPECT_FALSE(decoder->getBlock(block));
	}
}

TEST_F(LibraryDecoderTest, FlacBlocksEndWhereTheFormatChanges)
{
	// Two streams one after the other: 44.1 kHz stereo, then 22.05 kHz mono. libFLAC finds the
	// second stream's frames after losing sync once in its header.
	const std::string first = path("a.flac"), second = path("b.flac");
	ASSERT_TRUE(runTool("sox -r 44100 -c 2 -n -b 16 '" + first + "' synth 13230s sine 440 sine 554 vol 0.5"));
	ASSERT_TRUE(runTool("sox -r 22050 -c 1 -n -b 16 '" + second + "' synth 6615s sine 300 vol 0.5"));
	std::vector<uint8_t> both = readFileBytes(first);
	const std::vector<uint8_t> tail = readFileBytes(second);
	both.insert(both.end(), tail.begin(), tail.end());

	Ref<FlacStreamDecoder> decoder = open<FlacStreamDecoder>(both);
	ASSERT_TRUE(decoder);
	Ref<FlacStreamDecoder> alone[2] = { open<FlacStreamDecoder>(readFileBytes(first)), open<FlacStreamDecoder>(readFileBytes(second)) };
	ASSERT_TRUE(alone[0] && alone[1]);
	const struct { uint32_t rate; uint32_t channels; uint32_t length; } parts[] = { { 44100, 2, 13230 }, { 22050, 1, 6615 } };
	// The first part is 12 * 1024 + 942 samples, so at the smallest request the block before the
	// join has to stop at 942. A request of 65536 is larger than both parts together and still
	// must not run across the join.
	for (const uint32_t request : { 1024u, 4095u, 65536u })
	{
		SCOPED_TRACE(request);
		decoder->rewind();
		// Made anew for each request size, after the rewind, so the single lost-sync line expected
		// below belongs to this pass alone.
		korvane::test::LogCapture errors;
		// Every block is of one format; each part holds what that stream decodes to alone.
		std::vector<float> heard[2][2];
		uint32_t part = 0;
		for (;;)
		{
			SampleBlock block;
			block.sampleCount = request;
			if (!decoder->getBlock(block))
				break;
			// The part moves forward once and never back: a block of the first rate after the
			// change fails the rate check below.
			if (part == 0 && block.sampleRate != parts[0].rate)
				part = 1;
			ASSERT_EQ(block.sampleRate, parts[part].rate);
			ASSERT_EQ(block.channelCount, parts[part].channels);
			ASSERT_LE(block.sampleCount, request);
			for (uint32_t c = 0; c < block.channelCount; ++c)
				heard[part][c].insert(heard[part][c].end(), block.samples[c], block.samples[c] + block.sampleCount);
		}
		for (uint32_t p = 0; p < 2; ++p)
		{
			alone[p]->rewind();
			const Decoded reference = decodeAll(alone[p], 4096);
			for (uint32_t c = 0; c < parts[p].channels; ++c)
			{
				ASSERT_EQ(heard[p][c].size(), parts[p].length) << "part " << p << " channel " << c;
				EXPECT_EQ(heard[p][c], reference.channels[c]) << "part " << p << " channel " << c;
			}
		}
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Sound - FLAC error \"FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC\"" });
	}
}

TEST_F(LibraryDecoderTest, StreamsWithoutSamplesAreRefused)
{
	const std::string ogg = path("in.ogg"), flac = path("in.flac");
	ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 '" + ogg + "' synth 0.2 sine 440"));
	ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 -b 16 '" + flac + "' synth 0.2 sine 440"));
	const std::vector<uint8_t> oggBytes = readFileBytes(ogg), flacBytes = readFileBytes(flac);

	// The Vorbis headers fill the first two pages; the audio starts on the third.
	std::size_t thirdPage = 0;
	// The search starts at 1 to pass the first page's own mark at offset 0. The first match is
	// then page two and the second is page three, where the scan stops; 0 stands for not found.
	for (std::size_t i = 1, pages = 0; i + 4 <= oggBytes.size() && thirdPage == 0; ++i)
		if (std::memcmp(oggBytes.data() + i, "OggS", 4) == 0 && ++pages == 2)
			thirdPage = i;
	ASSERT_GT(thirdPage, 0u);
	// "fLaC" and the 38-byte stream information block, which sox writes as the first metadata block.
	ASSERT_EQ(std::string(flacBytes.begin(), flacBytes.begin() + 4), "fLaC");
	std::vector<uint8_t> flacHeaderOnly(flacBytes.begin(), flacBytes.begin() + 42);
	// The top bit of a metadata block header marks the last block. The blocks that followed are
	// cut off here, so without the bit the decoder would expect more metadata instead of audio.
	flacHeaderOnly[4] |= 0x80;
	std::vector<uint8_t> flacGarbage = flacHeaderOnly;
	for (uint32_t i = 0; i < 5000; ++i)
		flacGarbage.push_back(uint8_t(i * 37 + (i >> 3)));

	const struct { const char* name; std::vector<uint8_t> bytes; Ref<IStreamDecoder> (*make)(); const wchar_t* error; } cases[] = {
		{ "MP3 of five bytes", { 0xFF, 0xFB, 0x90, 0x64, 0x00 }, [] { return Ref<IStreamDecoder>(new Mp3StreamDecoder()); }, L"MP3 decoder failed; no audio in stream" },
		{ "MP3 of text", std::vector<uint8_t>(3000, 'a'), [] { return Ref<IStreamDecoder>(new Mp3StreamDecoder()); }, L"MP3 decoder failed; no audio in stream" },
		{ "MP3 empty", {}, [] { return Ref<IStreamDecoder>(new Mp3StreamDecoder()); }, L"MP3 decoder failed; no audio in stream" },
		{ "FLAC header only", flacHeaderOnly, [] { return Ref<IStreamDecoder>(new FlacStreamDecoder()); }, L"FLAC decoder failed; no audio in stream" },
		{ "FLAC header and no frame", flacGarbage, [] { return Ref<IStreamDecoder>(new FlacStreamDecoder()); }, L"FLAC decoder failed; no audio in stream" },
		{ "Ogg Vorbis headers only", std::vector<uint8_t>(oggBytes.begin(), oggBytes.begin() + thirdPage), [] { return Ref<IStreamDecoder>(new OggStreamDecoder()); }, L"Ogg decoder failed; no audio in stream" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		korvane::test::LogCapture errors;
		Ref<IStreamDecoder> decoder = c.make();
		// create itself has to refuse, not the first getBlock, so a decoder must look for audio
		// before it accepts a stream.
		EXPECT_FALSE(decoder->create(memoryStream(c.bytes)));
		// The library's own complaints about the stream may come first; the refusal is the last line.
		ASSERT_FALSE(errors.lines().empty());
		EXPECT_EQ(errors.lines().back(), c.error);
	}
}

TEST_F(LibraryDecoderTest, Mp3DecodesWithinTolerance)
{
	// sox has no MP3 reader here; ffmpeg's own decoder gives the reference. The file has no
	// Xing frame, so both start at the first audio frame; fixed and floating point synthesis
	// agree within 2^-12.
	const std::string mp3 = path("in.mp3"), raw = path("in.f32");
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:sample_rate=22050:duration=1.3' -af volume=0.7 -ac 1 -c:a libmp3lame -b:a 64k -write_xing 0 -id3v2_version 0 '" + mp3 + "'"));
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -i '" + mp3 + "' -f f32le -ac 1 '" + raw + "'"));
	const std::vector<float> expected = readRaw<float>(raw);
	// 1.3 s at 22050 Hz is 28665 samples, so less than one second here would mean the reference
	// itself is cut short.
	ASSERT_GT(expected.size(), 22050u);

	Ref<Mp3StreamDecoder> decoder = open<Mp3StreamDecoder>(readFileBytes(mp3));
	ASSERT_TRUE(decoder);
	const Decoded decoded = decodeAll(decoder, 1024);
	EXPECT_EQ(decoded.sampleRate, 22050u);
	ASSERT_EQ(decoded.channelCount, 2u);
	ASSERT_EQ(decoded.channels[0].size(), expected.size());
	EXPECT_LT(maxDifference(decoded.channels[0], expected, expected.size()), 1.0f / 4096.0f);
	// Mono plays on the left only.
	EXPECT_EQ(maxDifference(decoded.channels[1], std::vector<float>(expected.size(), 0.0f), expected.size()), 0.0f);
	// Block sizes are multiples of 4 throughout, the last one included. An MP3 frame at this rate
	// has 576 samples, which is 4 * 144.
	for (uint32_t size : decoded.blockSizes)
		EXPECT_EQ(size % 4, 0u);
}

TEST_F(LibraryDecoderTest, Mp3HandsOutFramesInPieces)
{
	// 44.1 kHz frames hold 1152 samples: requests of 1024 give 1024, then the 128 left, then 1024.
	const std::string mp3 = path("in.mp3");
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=0.5' -ac 2 -c:a libmp3lame -b:a 128k -write_xing 0 -id3v2_version 0 '" + mp3 + "'"));
	Ref<Mp3StreamDecoder> decoder = open<Mp3StreamDecoder>(readFileBytes(mp3));
	ASSERT_TRUE(decoder);
	// The last argument stops after three blocks. A block does not join two frames: the rest of
	// the first goes out short, and the next call starts on the second.
	const Decoded decoded = decodeAll(decoder, 1024, 3);
	EXPECT_EQ(decoded.blockSizes, (std::vector<uint32_t>{ 1024, 128, 1024 }));
	EXPECT_EQ(decoded.sampleRate, 44100u);
}

TEST_F(LibraryDecoderTest, OggOpenFailures)
{
	const std::string ogg = path("in.ogg"), flacInOgg = path("in.oga");
	ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 '" + ogg + "' synth 0.2 sine 440"));
	ASSERT_TRUE(runTool("sox -n -r 44100 -c 1 -b 16 -t wav - synth 0.1 sine 440 | ffmpeg -loglevel error -y -i - -c:a flac -f ogg '" + flacInOgg + "'"));
	const std::vector<uint8_t> bytes = readFileBytes(ogg);
	// The first Ogg page is 58 bytes: a 27-byte page header, a segment table of one entry and the
	// 30-byte Vorbis identification header. The comment and setup headers are cut off, which leads
	// to the end-of-stream message.
	std::vector<uint8_t> firstPageOnly(bytes.begin(), bytes.begin() + 58);
	const struct { const char* name; std::vector<uint8_t> bytes; const wchar_t* error; } cases[] = {
		{ "not Ogg", std::vector<uint8_t>(9000, 0x41), L"Failed to create Ogg stream, not OGG bitstream" },
		{ "empty", {}, L"Failed to create Ogg stream, not OGG bitstream" },
		{ "first page only", firstPageOnly, L"Failed to create Ogg stream, end of stream before finding all Vorbis headers" },
		{ "FLAC in Ogg", readFileBytes(flacInOgg), L"Failed to create Ogg stream, this Ogg bitstream does not contain Vorbis audio data" },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		korvane::test::LogCapture errors;
		EXPECT_FALSE(open<OggStreamDecoder>(c.bytes));
		// The whole log is compared, so a failed open must report one reason and nothing else.
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ c.error });
	}
}

TEST_F(LibraryDecoderTest, DamagedFilesEndWithoutCrashing)
{
	// Every format, cut short at many places and with bytes flipped behind the headers: the
	// decoder opens or refuses, then ends; every block stays within what was asked.
	const std::string wav = path("in.wav"), ogg = path("in.ogg"), flac = path("in.flac"), mp3 = path("in.mp3");
	ASSERT_TRUE(runTool("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.3 sine 440"));
	ASSERT_TRUE(runTool("sox '" + wav + "' '" + ogg + "'"));
	ASSERT_TRUE(runTool("sox '" + wav + "' '" + flac + "'"));
	ASSERT_TRUE(runTool("ffmpeg -loglevel error -y -i '" + wav + "' -c:a libmp3lame '" + mp3 + "'"));

	korvane::test::LogCapture errors;
	korvane::test::LogCapture warnings(log::warning);
	const struct { const char* name; std::vector<uint8_t> bytes; Ref<IStreamDecoder> (*make)(); } formats[] = {
		{ "ogg", readFileBytes(ogg), [] { return Ref<IStreamDecoder>(new OggStreamDecoder()); } },
		{ "flac", readFileBytes(flac), [] { return Ref<IStreamDecoder>(new FlacStreamDecoder()); } },
		{ "mp3", readFileBytes(mp3), [] { return Ref<IStreamDecoder>(new Mp3StreamDecoder()); } },
	};
	uint32_t opened = 0, failed = 0;
	for (const auto& format : formats)
	{
		SCOPED_TRACE(format.name);
		std::vector<std::vector<uint8_t>> variants;
		// The step is above size / 23, so there are at most 23 cuts: for 23000 bytes it is 1001,
		// and the cuts run from 0 to 22022. The first variant is an empty stream. The + 1 keeps
		// the step from being zero, which would never end the loop.
		for (std::size_t cut = 0; cut < format.bytes.size(); cut += format.bytes.size() / 23 + 1)
			variants.emplace_back(format.bytes.begin(), format.bytes.begin() + cut);
		// Seeds 1 to 6 damage from byte 0, headers included, while 7 to 12 leave the first quarter
		// alone. The number of flips grows with the seed, from 3 to 36.
		for (uint32_t seed = 1; seed <= 12; ++seed)
			variants.push_back(damaged(format.bytes, seed, seed <= 6 ? 0 : format.bytes.size() / 4, seed * 3));
		for (const auto& bytes : variants)
		{
			Ref<IStreamDecoder> decoder = format.make();
			// Refusing is an accepted result. The totals at the end ask for at least one of each
			// outcome, so that neither path goes untested.
			if (!decoder->create(memoryStream(bytes)))
			{
				++failed;
				continue;
			}
			++opened;
			uint32_t blocks = 0;
			SampleBlock block;
			block.sampleCount = 1024;
			while (decoder->getBlock(block))
			{
				ASSERT_LE(block.sampleCount, 1024u);
				ASSERT_LE(block.channelCount, 2u);
				// The sound is 0.3 s, 13230 samples or about 13 blocks of 1024, so a decoder that
				// gets near 2000 is no longer moving towards an end.
				ASSERT_LT(++blocks, 2000u) << "the decoder does not end";
				// getBlock overwrites the count and format, so without the reset a short block
				// would set the size of the next request.
				block = SampleBlock();
				block.sampleCount = 1024;
			}
		}
	}
	EXPECT_GT(opened, 0u);
	EXPECT_GT(failed, 0u);
}

}
