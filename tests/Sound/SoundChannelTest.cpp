/*
 * Drives a SoundChannel directly, without a sound system: each test starts a generated sound and
 * pulls mixed blocks with getBlock, then compares them with the source samples. The channel
 * carries its cursor, leftover resampled data and filter history from one call to the next, so the
 * order of the calls is part of what is tested. Expected values are chosen to be exact in float
 * wherever the tests compare for equality.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Thread/Event.h"
#include "Sound/LowPassFilter.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundMixer.h"
#include "SoundTestObjects.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;

namespace
{

const uint32_t N = 16;

// Distinct, exactly representable values: sample i of channel c.
float ramp(uint32_t c, uint64_t i)
{
	// Every value is a multiple of 1/128, so float holds it without rounding; sample 3 of channel
	// 1 is 0.25 + 3/128. The period of 97 is no multiple of the block size, so output shifted by a
	// whole block does not match.
	return float(c + 1) * 0.125f + float(i % 97) / 128.0f;
}

class SoundChannelTest : public ::testing::Test
{
protected:
	// Channels are given its address, so it has to outlive them; they are locals of the tests and
	// go before the fixture does.
	Event m_finished;
	Ref<SoundMixer> m_mixer = new SoundMixer();

	// Mixes `passes` blocks and returns output channel c of all of them.
	std::vector<float> run(SoundChannel& channel, uint32_t passes, uint32_t c = 0)
	{
		std::vector<float> out;
		for (uint32_t p = 0; p < passes; ++p)
		{
			SampleBlock block;
			block.sampleCount = N;
			// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function
			// that returns a value.
			EXPECT_TRUE(channel.getBlock(m_mixer, block)) << "pass " << p;
			// The output has eight channels however few the source has.
			EXPECT_EQ(block.channelCount, 8u);
			EXPECT_EQ(block.sampleCount, N);
			EXPECT_EQ(block.sampleRate, 44100u);
			out.insert(out.end(), block.samples[c], block.samples[c] + N);
		}
		return out;
	}
};

TEST_F(SoundChannelTest, FreeChannelGivesNothing)
{
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	SampleBlock block;
	EXPECT_FALSE(channel->isPlaying());
	EXPECT_FALSE(channel->getBlock(m_mixer, block));
	EXPECT_EQ(block.channelCount, 0u);
}

TEST_F(SoundChannelTest, HalfRateBlockFillsTwoPassesFromOneRequest)
{
	Ref<GeneratedBuffer> buffer;
	Ref<Sound> sound = makeSound(22050, 1, GeneratedBuffer::Endless, ramp, &buffer);
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	ASSERT_TRUE(channel->playSound(sound, 1));

	const std::vector<float> out = run(*channel, 2);
	// One source block of N samples becomes 2N output samples; the second pass asks for nothing.
	EXPECT_EQ(buffer->requests(), std::vector<uint32_t>{ N });
	// Samples are repeated, not interpolated: outputs 0 and 1 hold source sample 0, outputs 30 and
	// 31 hold source sample 15.
	for (uint32_t j = 0; j < 2 * N; ++j)
		EXPECT_EQ(out[j], ramp(0, j / 2)) << j;
}

TEST_F(SoundChannelTest, ResampledLengthIsRoundedUpToFour)
{
	// 1001 samples at 32000 Hz: 44100 * 1001 / 32000 = 1379 (integer division), rounded up to 1380.
	const uint32_t n = 1024;
	Ref<GeneratedBuffer> buffer;
	Ref<Sound> sound = makeSound(32000, 1, GeneratedBuffer::Endless, ramp, &buffer);
	buffer->setBlockLimit(1001);
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, n);
	ASSERT_TRUE(channel->playSound(sound, 1));

	std::vector<float> out;
	// Two passes give 2048 outputs, enough to cross the seam at 1380, which lies 356 samples into
	// the second pass.
	for (int p = 0; p < 2; ++p)
	{
		SampleBlock block;
		ASSERT_TRUE(channel->getBlock(m_mixer, block));
		out.insert(out.end(), block.samples[0], block.samples[0] + n);
	}
	// Output 1379 maps to source (1379 * 1001) / 1380 = 1000, the first block's last sample;
	// the second block starts at output 1380.
	EXPECT_EQ(out[1379], ramp(0, 1000));
	EXPECT_EQ(out[1380], ramp(0, 1001));
	// Offset 1 in the second block maps to (1 * 1001) / 1380 = 0, so its first sample is heard
	// twice.
	EXPECT_EQ(out[1381], ramp(0, 1001));
}

TEST_F(SoundChannelTest, VolumeIsClampedAndScalesSourceBlocks)
{
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	const struct { float given; float stored; } cases[] = { { 1.5f, 1.0f }, { -2.0f, 0.0f }, { 0.25f, 0.25f }, { 1.0f, 1.0f }, { 0.0f, 0.0f } };
	for (const auto& c : cases)
	{
		channel->setVolume(c.given);
		EXPECT_EQ(channel->getVolume(), c.stored) << c.given;
	}

	Ref<Sound> sound = makeSound(44100, 2, GeneratedBuffer::Endless, ramp);
	ASSERT_TRUE(channel->playSound(sound, 1));
	// The last case above left the volume at 0, so it has to be raised before a block is pulled.
	channel->setVolume(0.5f);
	SampleBlock block;
	ASSERT_TRUE(channel->getBlock(m_mixer, block));
	for (uint32_t i = 0; i < N; ++i)
	{
		// Halving a float of this size is exact, so equality can be asked for.
		EXPECT_EQ(block.samples[0][i], 0.5f * ramp(0, i));
		EXPECT_EQ(block.samples[1][i], 0.5f * ramp(1, i));
		// Channels the source lacks are silence.
		for (uint32_t c = 2; c < 8; ++c)
			EXPECT_EQ(block.samples[c][i], 0.0f);
	}
}

TEST_F(SoundChannelTest, NullSamplePointerIsSilence)
{
	Ref<GeneratedBuffer> buffer;
	Ref<Sound> sound = makeSound(44100, 2, GeneratedBuffer::Endless, ramp, &buffer);
	buffer->setNullChannel(0);
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	ASSERT_TRUE(channel->playSound(sound, 1));
	SampleBlock block;
	ASSERT_TRUE(channel->getBlock(m_mixer, block));
	// Both ramps are above zero at sample 3, so a zero here can only be the silence put in for the
	// null pointer, while channel 1 plays on.
	EXPECT_EQ(block.samples[0][3], 0.0f);
	EXPECT_EQ(block.samples[1][3], ramp(1, 3));
}

TEST_F(SoundChannelTest, SoundEndingMidPassFreesChannelAndDropsPartialBlock)
{
	// 24 samples: the first pass takes 16, and the 8 left cannot fill the second, which returns
	// false instead of a block padded with silence.
	Ref<Sound> sound = makeSound(44100, 1, N + N / 2, ramp);
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	ASSERT_TRUE(channel->playSound(sound, 7));
	EXPECT_EQ(channel->getPriority(), 7u);

	SampleBlock block;
	ASSERT_TRUE(channel->getBlock(m_mixer, block));
	EXPECT_TRUE(channel->isPlaying());
	EXPECT_FALSE(channel->getBlock(m_mixer, block));
	EXPECT_FALSE(channel->isPlaying());
	EXPECT_FALSE(channel->getBlock(m_mixer, block));
}

TEST_F(SoundChannelTest, EndOrStopWakesThoseWaitingForAChannel)
{
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	ASSERT_TRUE(channel->playSound(makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.5f), 1));
	std::atomic<bool> woken{ false };
	std::atomic<bool> done{ false };
	std::thread waiter([&] {
		// The time limit turns a lost signal into a failed test instead of a hang. The result is
		// stored before done is set, so it is final once the loop below ends.
		woken = m_finished.wait(int32_t(HangCeiling.count()));
		done = true;
	});
	// Broadcast reaches only threads already waiting: keep stopping until the waiter got one (or gave up).
	while (!done)
	{
		// The first stop may come before the waiter waits, so the test counts on stop signalling
		// on a channel that is already stopped too.
		channel->stop();
		std::this_thread::yield();
	}
	waiter.join();
	EXPECT_TRUE(woken);
	EXPECT_FALSE(channel->isPlaying());
}

TEST_F(SoundChannelTest, EmptyBlockKeepsChannelBusyAndSilent)
{
	// Returns true with no samples, meaning "nothing yet", where false would mean the sound has
	// ended. It still has to supply a cursor, as playSound fails without one.
	class WaitingBuffer : public ISoundBuffer
	{
	public:
		Ref<ISoundCursor> createCursor() override { return new GeneratedBuffer::Cursor(); }
		bool getBlock(const ISoundMixer*, ISoundCursor*, SampleBlock& block) override
		{
			block.sampleCount = 0;
			return true;
		}
	};
	Ref<Sound> sound = new Sound(new WaitingBuffer());
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	ASSERT_TRUE(channel->playSound(sound, 1));
	SampleBlock block;
	// False from getBlock alone does not mean that the channel is free; isPlaying tells the two
	// apart.
	EXPECT_FALSE(channel->getBlock(m_mixer, block));
	EXPECT_TRUE(channel->isPlaying());
}

TEST_F(SoundChannelTest, PlaySoundFailuresAreReported)
{
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	Ref<GeneratedBuffer> refusing;
	Ref<Sound> noCursor = makeSound(44100, 1, 100, ramp, &refusing);
	// The refusal is set on the buffer inside noCursor, before any attempt to play it.
	refusing->refuseCursor();
	Ref<Sound> noBuffer = new Sound(nullptr);

	const struct { Sound* sound; const wchar_t* message; } cases[] = {
		{ nullptr, L"playSound failed; no sound" },
		{ noBuffer, L"playSound failed; no sound buffer" },
		{ noCursor, L"playSound failed; unable to create cursor" },
	};
	for (const auto& c : cases)
	{
		// A fresh capture for each case, so that its lines hold that case's message alone.
		korvane::test::LogCapture errors;
		EXPECT_FALSE(channel->playSound(c.sound, 1));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ c.message });
	}

	// A failed cursor leaves the playing sound without a cursor: it gives no more blocks.
	ASSERT_TRUE(channel->playSound(makeSound(44100, 1, GeneratedBuffer::Endless, ramp), 1));
	korvane::test::LogCapture errors;
	EXPECT_FALSE(channel->playSound(noCursor, 2));
	SampleBlock block;
	EXPECT_FALSE(channel->getBlock(m_mixer, block));
}

TEST_F(SoundChannelTest, SettingTheSameFilterKeepsItsHistory)
{
	// A constant 1 through a low-pass: output n is 1 - b^(n + 1), continuing across passes.
	const float cutOff = 2000.0f;
	// The filter's weight for new input, dt / (dt + 1 / cutOff), here 1 / 23.05 = 0.0434. Output 0
	// is therefore 0.0434 and output 15 about 0.51.
	const double a = (1.0 / 44100.0) / (1.0 / 44100.0 + 1.0 / cutOff);
	const double b = 1.0 - a;

	Ref<LowPassFilter> filter = new LowPassFilter(cutOff);
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	// Set before the sound starts, so the filter has to stay in place through playSound.
	channel->setFilter(filter);
	ASSERT_TRUE(channel->playSound(makeConstantSound(44100, 1, GeneratedBuffer::Endless, 1.0f), 1));
	std::vector<float> out = run(*channel, 1);
	channel->setFilter(filter);
	const std::vector<float> more = run(*channel, 1);
	out.insert(out.end(), more.begin(), more.end());
	// Output 16, the first after the repeated setFilter, should be about 0.53; a cleared history
	// would drop it back to 0.0434.
	for (uint32_t n = 0; n < 2 * N; ++n)
		EXPECT_NEAR(out[n], 1.0 - std::pow(b, n + 1), 1e-5) << n;

	// Another filter starts from silence again.
	channel->setFilter(new LowPassFilter(cutOff));
	const std::vector<float> fresh = run(*channel, 1);
	// With the old history this would be about 0.77, the value of output 32.
	EXPECT_NEAR(fresh[0], a, 1e-6);
	EXPECT_EQ(channel->getFilter() == filter.ptr(), false);
}

TEST_F(SoundChannelTest, SlowSourceStaysWithinTheChannelBuffers)
{
	// 11025 Hz blocks of N samples would grow to 4N; the channel holds 3N per channel.
	Ref<GeneratedBuffer> buffer;
	Ref<Sound> sound = makeSound(11025, 8, GeneratedBuffer::Endless, [](uint32_t c, uint64_t i) { return float(i % 1000); }, &buffer);
	Ref<SoundChannel> channel = new SoundChannel(0, &m_finished, 44100, N);
	ASSERT_TRUE(channel->playSound(sound, 1));
	// Forty passes are 640 outputs, or 160 source samples at four outputs each, so the generator's
	// wrap at 1000 is not reached and the values cannot fall. Channel 7 is the last of the eight.
	const std::vector<float> out = run(*channel, 40, 7);

	// After the first block the channel asks for no more than fits once resampled.
	const std::vector<uint32_t> requests = buffer->requests();
	// Makes sure that the loop below has at least two requests to check.
	ASSERT_GT(requests.size(), 2u);
	// With N = 16 a request may be for 12 samples at most, as 12 * 4 = 48 = 3N. The first request
	// is left out.
	for (std::size_t r = 1; r < requests.size(); ++r)
		EXPECT_LE(requests[r] * 4, 3 * N) << r;
	// Each output is a source sample: nondecreasing whole numbers.
	for (std::size_t j = 1; j < out.size(); ++j)
	{
		EXPECT_GE(out[j], out[j - 1]) << j;
		// An interpolated value such as 2.5 would fail here.
		EXPECT_EQ(out[j], std::floor(out[j]));
	}
}

}
