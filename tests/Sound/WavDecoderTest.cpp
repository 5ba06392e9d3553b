/*
 * Tests the WAV decoder on files made by sox and on files assembled in memory. WavBuilder writes a
 * RIFF header and appends chunks in call order, so a test can leave out, reorder or damage one
 * part; open then gives the bytes to a decoder and returns null when it refuses them. Accepted
 * files are read block by block and compared with samples scaled by the same arithmetic, which
 * allows exact comparison. The sox test also needs the sox tool and a temporary folder.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Sound/Decoders/WavStreamDecoder.h"
#include "DecoderTestSupport.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;

namespace
{

// RIFF WAVE assembled chunk by chunk, so each test states its layout.
const uint8_t c_riffHeader[] = { 'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E' };

// Chunks land in the order of the calls, and the calls chain. The size field of the RIFF header
// stays 0 whatever is appended, so the tests that open such files also show that the decoder
// accepts that.
struct WavBuilder
{
	// From an array rather than a list: GCC 12 takes a list's inlined copy for uninitialized (-Wmaybe-uninitialized).
	std::vector<uint8_t> bytes = std::vector<uint8_t>(std::begin(c_riffHeader), std::end(c_riffHeader));

	// Little-endian, as RIFF requires: 0x1234 is stored as 0x34, 0x12. u32 builds on this by
	// writing its low half first.
	void u16(uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); }
	void u32(uint32_t v) { u16(uint16_t(v)); u16(uint16_t(v >> 16)); }

	// Appends the id, the size, the body and a pad byte when the body is odd. A size of 0 or more
	// replaces the true one in the header, which lets a test claim bytes that are not there.
	WavBuilder& chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true, int64_t size = -1)
	{
		bytes.insert(bytes.end(), id, id + 4);
		u32(size >= 0 ? uint32_t(size) : uint32_t(body.size()));
		bytes.insert(bytes.end(), body.begin(), body.end());
		// The pad byte is not counted in the size: a body of 3 bytes has size 3 but takes up 4. It
		// is not zero, so a reader that fails to skip it takes it into the next chunk's id.
		if (pad && (body.size() & 1))
			bytes.push_back(0xEE);
		return *this;
	}

	// Writes the 16-byte PCM format: tag, channels, rate, bytes per second, block align, bits.
	// Stereo 16-bit at 44100 gives 176400 bytes per second and a block align of 4. `extra` adds
	// zero bytes after these fields, while `size` sets the final body length, so 14 cuts off the
	// bits field.
	WavBuilder& fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t extra = 0, int64_t size = -1)
	{
		// A second builder serves only for its little-endian writers; its RIFF header is dropped
		// before the fields are written.
		WavBuilder body;
		body.bytes.clear();
		body.u16(1);
		body.u16(channels);
		body.u32(rate);
		body.u32(rate * channels * bits / 8);
		body.u16(uint16_t(channels * bits / 8));
		body.u16(bits);
		body.bytes.resize(body.bytes.size() + extra, 0);
		if (size >= 0)
			body.bytes.resize(size_t(size));
		return chunk("fmt ", body.bytes);
	}

	// Takes interleaved samples: for stereo, left and right of frame 0, then of frame 1. The body
	// has an even length, so no pad byte follows.
	WavBuilder& data16(const std::vector<int16_t>& samples)
	{
		std::vector<uint8_t> body;
		for (int16_t s : samples)
		{
			body.push_back(uint8_t(s));
			// Cast to unsigned before the shift, so -2 (0xFFFE) is stored as 0xFE, 0xFF.
			body.push_back(uint8_t(uint16_t(s) >> 8));
		}
		return chunk("data", body);
	}
};

// Turns a refused create into null, so a test can check acceptance and refusal alike by the
// returned reference.
Ref<WavStreamDecoder> open(const std::vector<uint8_t>& bytes)
{
	Ref<WavStreamDecoder> decoder = new WavStreamDecoder();
	return decoder->create(memoryStream(bytes)) ? decoder : nullptr;
}

// Multiplies by the reciprocal, not divides by 32767: the two can differ in the last bit, and the
// tests compare with ==.
float s16(int16_t v)
{
	return float(v) * (1.0f / 32767.0f);
}

// Gives each test that runs an outside tool its own folder for the files.
class WavToolTest : public ::testing::Test
{
protected:
	korvane::test::TempFolder m_folder;
};

}

TEST_F(WavToolTest, DecodesSoxFilesExactly)
{
	// Expected samples are sox's own raw decode, scaled as 16-bit / 32767 and 8-bit / 255 * 2 - 1.
	// Lengths in samples that leave 1 to 3 frames over a multiple of four, the last block's padding
	// before it was cut.
	const struct { const char* options; const char* raw; uint32_t channels; uint32_t rate; uint32_t length; } cases[] = {
		{ "-r 22050 -c 2 -b 16 -e signed", "s16", 2, 22050, 8161 },
		{ "-r 44100 -c 1 -b 16 -e signed", "s16", 1, 44100, 16318 },
		{ "-r 8000 -c 1 -b 8 -e unsigned", "u8", 1, 8000, 2961 },
		{ "-r 11025 -c 3 -b 8 -e unsigned", "u8", 3, 11025, 4082 },
		{ "-r 48000 -c 6 -b 16 -e signed", "s16", 6, 48000, 4099 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.options);
		const std::string wav = m_folder.native("in.wav"), raw = m_folder.native("in.raw");
		// The options are given twice because sox applies them to the file that follows: first the
		// null input, then the WAV. The first three channels get different tones, so a swap among
		// them shows up.
		ASSERT_TRUE(runTool(std::string("sox ") + c.options + " -n " + c.options + " '" + wav + "' synth " + std::to_string(c.length) + "s sine 300 sine 523 sine 97 vol 0.9"));
		// The raw file is converted from the WAV, not synthesized again, so it holds the samples
		// that are really in the file.
		ASSERT_TRUE(runTool("sox '" + wav + "' -t " + c.raw + " '" + raw + "'"));

		std::vector<std::vector<float>> expected(c.channels);
		if (std::string(c.raw) == "s16")
		{
			const auto channels = deinterleave(readRaw<int16_t>(raw), c.channels);
			for (uint32_t ch = 0; ch < c.channels; ++ch)
				for (int16_t v : channels[ch])
					expected[ch].push_back(s16(v));
		}
		else
		{
			const auto channels = deinterleave(readRaw<uint8_t>(raw), c.channels);
			for (uint32_t ch = 0; ch < c.channels; ++ch)
				for (uint8_t v : channels[ch])
					expected[ch].push_back(float(v) * (1.0f / 255.0f) * 2.0f - 1.0f);
		}

		Ref<WavStreamDecoder> decoder = open(readFileBytes(wav));
		ASSERT_TRUE(decoder);
		// Requests of 1000 frames do not divide any of the lengths, so each case ends in a short
		// block: 8161 frames give eight full blocks and one of 161.
		const Decoded decoded = decodeAll(decoder, 1000);
		EXPECT_EQ(decoded.sampleRate, c.rate);
		EXPECT_EQ(decoded.channelCount, c.channels);
		for (uint32_t ch = 0; ch < c.channels; ++ch)
		{
			// Exactly the samples of the data chunk: the last block is not padded.
			ASSERT_EQ(expected[ch].size(), c.length);
			ASSERT_EQ(decoded.channels[ch].size(), expected[ch].size());
			for (std::size_t i = 0; i < expected[ch].size(); ++i)
				ASSERT_EQ(decoded.channels[ch][i], expected[ch][i]) << "channel " << ch << " sample " << i;
		}
		EXPECT_EQ(decoded.blockSizes.back(), c.length % 1000);

		// Rewinding plays the same samples again.
		decoder->rewind();
		// The decoder has already run to its end here, so this also checks that rewinding leaves
		// the ended state.
		const Decoded again = decodeAll(decoder, 1000);
		EXPECT_EQ(again.channels, decoded.channels);
	}
}

TEST(WavDecoderTest, EightBitEnds)
{
	WavBuilder wav;
	// Unsigned bytes map 0 to -1 and 255 to 1. The middle is not quite zero: 128 / 255 * 2 - 1 is
	// 1 / 255, about 0.0039.
	wav.fmt(1, 8000, 8).chunk("data", { 255, 0, 128, 1 });
	Ref<WavStreamDecoder> decoder = open(wav.bytes);
	ASSERT_TRUE(decoder);
	SampleBlock block;
	block.sampleCount = 16;
	ASSERT_TRUE(decoder->getBlock(block));
	// 16 frames were asked for and 4 exist: the count is lowered to what was decoded and the call
	// still succeeds.
	ASSERT_EQ(block.sampleCount, 4u);
	EXPECT_FLOAT_EQ(block.samples[0][0], 1.0f);
	EXPECT_FLOAT_EQ(block.samples[0][1], -1.0f);
	EXPECT_NEAR(block.samples[0][2], 1.0f / 255.0f, 1e-6f);
}

TEST(WavDecoderTest, StereoBlockOf1024Frames)
{
	// The left channel counts up and the right one down, so a sample's value tells its frame and
	// its channel.
	std::vector<int16_t> samples;
	for (int i = 0; i < 3000; ++i)
	{
		samples.push_back(int16_t(i));
		samples.push_back(int16_t(-i));
	}
	WavBuilder wav;
	wav.fmt(2, 44100, 16).data16(samples);
	Ref<WavStreamDecoder> decoder = open(wav.bytes);
	ASSERT_TRUE(decoder);
	SampleBlock block;
	block.sampleCount = 1024;
	ASSERT_TRUE(decoder->getBlock(block));
	EXPECT_EQ(block.sampleCount, 1024u);
	EXPECT_EQ(block.channelCount, 2u);
	EXPECT_EQ(block.sampleRate, 44100u);
	EXPECT_EQ(block.samples[0][1023], s16(1023));
	EXPECT_EQ(block.samples[1][1023], s16(-1023));
	// getBlock writes its answer into the same struct it takes the request from, so the struct is
	// cleared before the next request.
	block = SampleBlock();
	block.sampleCount = 1024;
	ASSERT_TRUE(decoder->getBlock(block));
	// Frame 1024 comes first in the second block, so no frame is lost or repeated where the blocks
	// meet.
	EXPECT_EQ(block.samples[0][0], s16(1024));
}

TEST(WavDecoderTest, ChunkLayouts)
{
	// Chunks other than the format and the data are passed over by their size and pad byte;
	// what follows the data chunk is never played.
	const std::vector<int16_t> samples = { 1000, -2000, 3000, -4000, 5000 };
	WavBuilder list, oddChunk, junkFirst, longFormat, trailing;
	list.fmt(1, 22050, 16).chunk("LIST", { 'I', 'N', 'F', 'O', 1, 2, 3, 4 }).data16(samples);
	// Three bytes and a pad: skipping by the size alone would start the next header one byte
	// early.
	oddChunk.fmt(1, 22050, 16).chunk("odd ", { 9, 9, 9 }).data16(samples);
	junkFirst.chunk("JUNK", { 0, 0, 0, 0, 0 }).fmt(1, 22050, 16).data16(samples);
	longFormat.fmt(1, 22050, 16, 2).data16(samples);
	// If the decoder read on past the data size, the 16 bytes of this chunk would come out as
	// eight more samples, which the size check below would catch.
	trailing.fmt(1, 22050, 16).data16(samples).chunk("LIST", { 'I', 'N', 'F', 'O', 0x7F, 0x7F, 0x7F, 0x7F });
	const std::pair<const char*, std::vector<uint8_t>*> cases[] = {
		{ "LIST before data", &list.bytes }, { "odd chunk with pad byte", &oddChunk.bytes }, { "JUNK before fmt", &junkFirst.bytes },
		{ "18-byte format", &longFormat.bytes }, { "chunk after data", &trailing.bytes },
	};
	for (const auto& [name, bytes] : cases)
	{
		SCOPED_TRACE(name);
		Ref<WavStreamDecoder> decoder = open(*bytes);
		ASSERT_TRUE(decoder);
		const Decoded decoded = decodeAll(decoder, 1024);
		ASSERT_EQ(decoded.channels.size(), 1u);
		ASSERT_EQ(decoded.channels[0].size(), samples.size());
		for (std::size_t i = 0; i < samples.size(); ++i)
			EXPECT_EQ(decoded.channels[0][i], s16(samples[i]));
	}
}

TEST(WavDecoderTest, RefusedFiles)
{
	// Each builder gets one defect and is otherwise well formed, so a refusal can be traced to
	// that defect.
	WavBuilder noData, shortFormat, wide, nineChannels, badAlign, truncatedHeader, nothing;
	noData.fmt(1, 8000, 16).chunk("LIST", { 1, 2, 3, 4 });
	shortFormat.fmt(1, 8000, 16, 0, 14).data16({ 1, 2, 3, 4 });
	// Six bytes are two whole 24-bit frames, so the sample width is what gets refused, not the
	// length of the data.
	wide.fmt(1, 8000, 24).chunk("data", { 1, 2, 3, 4, 5, 6 });
	nineChannels.fmt(9, 8000, 16).data16(std::vector<int16_t>(18, 1));
	badAlign.fmt(2, 8000, 16);
	// Skips the RIFF header (12), the chunk header (8) and the fields before the block align (12).
	// That is its low byte, which turns 4 into 1.
	badAlign.bytes[12 + 8 + 12] = 1;
	badAlign.data16({ 1, 2 });
	truncatedHeader.fmt(1, 8000, 16);
	// The format is the last chunk so far, so its header still claims 16 bytes while 11 are left.
	truncatedHeader.bytes.resize(truncatedHeader.bytes.size() - 5);
	nothing.bytes.resize(6);
	WavBuilder emptyData, halfFrame, cutBeforeData;
	emptyData.fmt(2, 8000, 16).chunk("data", {});
	// A stereo 16-bit frame takes 4 bytes, so these 2 do not make up a single frame.
	halfFrame.fmt(2, 8000, 16).chunk("data", { 1, 2 });
	// Claims 400 bytes, but the file ends with the chunk's header.
	cutBeforeData.fmt(1, 8000, 16).chunk("data", {}, true, 400);
	const std::pair<const char*, std::vector<uint8_t>*> cases[] = {
		{ "no data chunk", &noData.bytes }, { "format chunk of 14 bytes", &shortFormat.bytes }, { "24-bit samples", &wide.bytes },
		{ "nine channels", &nineChannels.bytes }, { "block align 1 for stereo", &badAlign.bytes }, { "truncated format", &truncatedHeader.bytes },
		{ "six bytes", &nothing.bytes }, { "empty data chunk", &emptyData.bytes }, { "data chunk of half a frame", &halfFrame.bytes },
		{ "file ends before the data", &cutBeforeData.bytes },
	};
	for (const auto& [name, bytes] : cases)
	{
		SCOPED_TRACE(name);
		// A new capture for each case, so the count of one line below belongs to this file alone.
		korvane::test::LogCapture errors;
		EXPECT_FALSE(open(*bytes));
		ASSERT_EQ(errors.lines().size(), 1u);
		// rfind from position 0 can match only at the start, so this checks the prefix and leaves
		// the reason after it open.
		EXPECT_EQ(errors.lines()[0].rfind(L"WAV decoder failed; ", 0), 0u) << std::string(errors.lines()[0].begin(), errors.lines()[0].end());
	}
}

TEST(WavDecoderTest, ReadsAreSizedInSamples)
{
	// 8-bit mono: a request of 20000 frames is 20000 bytes, more samples than the decoder holds;
	// it gets what fits and the rest follows in order.
	std::vector<uint8_t> body(40000);
	// Steps of 7 pass through all 256 byte values before repeating, so samples from a wrong offset
	// differ unless it is off by a multiple of 256.
	for (std::size_t i = 0; i < body.size(); ++i)
		body[i] = uint8_t(i * 7);
	WavBuilder wav;
	wav.fmt(1, 8000, 8).chunk("data", body);
	Ref<WavStreamDecoder> decoder = open(wav.bytes);
	ASSERT_TRUE(decoder);
	const Decoded decoded = decodeAll(decoder, 20000);
	// With at most 16384 samples a block, the 40000 bytes need at least three blocks.
	for (uint32_t size : decoded.blockSizes)
		EXPECT_LE(size, 16384u);
	ASSERT_EQ(decoded.channels[0].size(), body.size());
	for (std::size_t i = 0; i < body.size(); ++i)
		ASSERT_EQ(decoded.channels[0][i], float(body[i]) * (1.0f / 255.0f) * 2.0f - 1.0f);

	// Eight 16-bit channels: 16384 floats hold 2048 frames.
	WavBuilder eight;
	eight.fmt(8, 8000, 16).data16(std::vector<int16_t>(8 * 5000, 7));
	decoder = open(eight.bytes);
	ASSERT_TRUE(decoder);
	const Decoded decodedEight = decodeAll(decoder, 65536);
	// The limit counts samples over all channels, so 2048 frames is the most here and the 5000
	// frames also take at least three blocks.
	for (uint32_t size : decodedEight.blockSizes)
		EXPECT_LE(size * 8, 16384u);
	EXPECT_EQ(decodedEight.channels[7].size(), 5000u);
}

TEST(WavDecoderTest, TruncatedDataEndsOnWholeFrames)
{
	WavBuilder wav;
	// Three stereo frames, 12 bytes of data, as the last chunk of the file.
	wav.fmt(2, 8000, 16).data16({ 1, 2, 3, 4, 5, 6 });
	// Claim more data than there is and cut the last frame in half.
	wav.bytes[wav.bytes.size() - 12 - 4] = 200;
	wav.bytes.resize(wav.bytes.size() - 2);
	Ref<WavStreamDecoder> decoder = open(wav.bytes);
	ASSERT_TRUE(decoder);
	const Decoded decoded = decodeAll(decoder, 1024);
	ASSERT_EQ(decoded.channels.size(), 2u);
	EXPECT_EQ(decoded.channels[0][0], s16(1));
	EXPECT_EQ(decoded.channels[1][1], s16(4));
	// Ten bytes are left, two and a half frames: the two whole ones come in a single block and the
	// rest is dropped. The braces make a list with the one element 2.
	EXPECT_EQ(decoded.blockSizes, std::vector<uint32_t>{ 2 });
}
