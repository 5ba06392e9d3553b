/*
 * Encodes synthesized waveforms and decodes them again with the engine's own stream decoders to
 * compare the two. WAV is held to the sample values, Ogg only to length and loudness because it is
 * lossy. The last test checks a synthesized loop for a jump at its seam, without any encoding.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Io/MemoryStream.h"
#include "Sound/Decoders/OggStreamDecoder.h"
#include "Sound/Decoders/WavStreamDecoder.h"
#include "Tools/ContentBuilder/SoundEncoder.h"
#include "Tools/ContentBuilder/SoundSynth.h"

using namespace korvane;
using namespace game::content;

namespace
{

// One vector per channel, unlike the interleaved samples of a Waveform. The zero defaults remain
// when decoding fails, so the tests' rate checks catch that.
struct Decoded
{
	uint32_t rate = 0;
	uint32_t channels = 0;
	std::vector<std::vector<float>> samples;
};

Decoded decodeAll(sound::IStreamDecoder* decoder, std::vector<uint8_t>& bytes)
{
	Decoded decoded;
	Ref<IStream> stream = new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
	if (!decoder->create(stream))
		return decoded;
	// The bound ends the test even if a decoder never reports the end of its stream.
	for (int guard = 0; guard < 100000; ++guard)
	{
		sound::SampleBlock block;
		// Asks for up to 1024 frames; after the call the block's own count is used, since the last
		// block may be shorter.
		block.sampleCount = 1024;
		if (!decoder->getBlock(block))
			break;
		decoded.rate = block.sampleRate;
		decoded.channels = block.channelCount;
		decoded.samples.resize(block.channelCount);
		for (uint32_t c = 0; c < block.channelCount; ++c)
			decoded.samples[c].insert(decoded.samples[c].end(), block.samples[c], block.samples[c] + block.sampleCount);
	}
	decoder->destroy();
	return decoded;
}

double rms(const std::vector<float>& samples)
{
	double sum = 0.0;
	for (float s : samples)
		sum += double(s) * s;
	return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

}

TEST(SoundEncoderTest, WavDecodesToTheSamplesWritten)
{
	SoundSynth synth(22050, 2);
	synth.clear(0.2f);
	synth.addTone(0.0f, 0.2f, 440.0f, 880.0f, 0.5f);
	const Waveform waveform = synth.finish();
	ASSERT_EQ(2u, waveform.channels);
	// 0.2 s at 22,050 Hz is 4,410 frames, times two channels.
	ASSERT_EQ(size_t(4410) * 2, waveform.samples.size());

	std::vector<uint8_t> bytes = SoundEncoder::encodeWav(waveform);
	// A 44-byte header and two bytes a sample: 44 + 8,820 * 2 = 17,684.
	EXPECT_EQ(44u + waveform.samples.size() * 2, bytes.size());
	Ref<sound::WavStreamDecoder> decoder = new sound::WavStreamDecoder();
	const Decoded decoded = decodeAll(decoder, bytes);
	ASSERT_EQ(22050u, decoded.rate);
	ASSERT_EQ(2u, decoded.channels);
	ASSERT_EQ(waveform.frames(), decoded.samples[0].size());
	for (uint32_t i = 0; i < waveform.frames(); i += 97)
	{
		// Left and right alternate in the waveform, so frame i lies at i * 2 and i * 2 + 1. The
		// tolerance is about three 16-bit steps of 1/32768.
		EXPECT_NEAR(waveform.samples[i * 2] / 32768.0f, decoded.samples[0][i], 1e-4f) << i;
		EXPECT_NEAR(waveform.samples[i * 2 + 1] / 32768.0f, decoded.samples[1][i], 1e-4f) << i;
	}
	// The right channel is panned below the left.
	EXPECT_GT(rms(decoded.samples[0]), rms(decoded.samples[1]));
}

TEST(SoundEncoderTest, OggDecodesToTheSameLengthAndLoudness)
{
	SoundSynth synth(22050, 1);
	synth.clear(1.0f);
	synth.addDroneLoop({ 220.0f }, 0.5f);
	const Waveform waveform = synth.finish();
	std::vector<float> original;
	for (int16_t s : waveform.samples)
		original.push_back(s / 32768.0f);

	std::vector<uint8_t> bytes = SoundEncoder::encodeOgg(waveform, 0.1f);
	ASSERT_FALSE(bytes.empty());
	EXPECT_EQ(0, std::memcmp(bytes.data(), "OggS", 4));
	// Far smaller than the PCM it holds.
	EXPECT_LT(bytes.size(), waveform.samples.size());
	// Encoding the same waveform twice must give identical bytes.
	EXPECT_EQ(bytes, SoundEncoder::encodeOgg(waveform, 0.1f));

	Ref<sound::OggStreamDecoder> decoder = new sound::OggStreamDecoder();
	const Decoded decoded = decodeAll(decoder, bytes);
	ASSERT_EQ(22050u, decoded.rate);
	ASSERT_EQ(1u, decoded.channels);
	EXPECT_EQ(original.size(), decoded.samples[0].size());
	EXPECT_NEAR(rms(original), rms(decoded.samples[0]), 0.05 * rms(original));
}

TEST(SoundEncoderTest, LoopsMeetTheirStart)
{
	// The step from the last sample back to the first is no bigger than the steps inside.
	SoundSynth synth(22050, 1);
	synth.clear(2.0f);
	synth.addNoiseLoop(0.3f, 0.95f, 5);
	synth.addDroneLoop({ 97.0f, 151.0f }, 0.2f);
	const Waveform waveform = synth.finish();
	int32_t largest = 0;
	for (size_t i = 1; i < waveform.samples.size(); ++i)
		largest = std::max(largest, std::abs(int32_t(waveform.samples[i]) - waveform.samples[i - 1]));
	// Widened to 32 bits first, as two 16-bit samples can differ by up to 65,535.
	const int32_t wrap = std::abs(int32_t(waveform.samples.front()) - waveform.samples.back());
	// Rules out silence, for which the comparison below would hold as 0 <= 0.
	EXPECT_GT(largest, 0);
	EXPECT_LE(wrap, largest);
}
