#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <optional>
#include <vector>
#include "Common/LogCapture.h"
#include "Sound/LowPassFilter.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"
#include "Sound/SurroundFilter.h"
#include "SoundTestObjects.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;
using Clock = std::chrono::steady_clock;

namespace
{

const uint32_t N = 256;

// Never zero, so the first sample of a sound shows where it starts in the output.
float ramp(uint32_t c, uint64_t i)
{
	return (c == 0 ? 0.25f : -0.125f) + float(i % 61) / 256.0f;
}

class SoundSystemTest : public ::testing::Test
{
protected:
	// The submit thread warns whenever it finds the queue empty, as it does against a driver that never waits.
	korvane::test::LogCapture m_warnings{ log::warning };
	Ref<CaptureDriver> m_driver = new CaptureDriver();
	Ref<SoundSystem> m_system;
	SoundSystemCreateDesc m_desc;

	SoundSystemTest()
	{
		m_desc.channels = 4;
		m_desc.driverDesc.sampleRate = 44100;
		m_desc.driverDesc.bitsPerSample = 16;
		m_desc.driverDesc.hwChannels = 2;
		m_desc.driverDesc.blockSamples = N;
		m_desc.driverDesc.queuedBlocks = 3;
	}

	~SoundSystemTest() override
	{
		if (m_system)
			m_system->destroy();
	}

	// Holds the submit thread after the first block until the test lets it go on.
	void createHeld()
	{
		m_driver->setAllowance(1);
		m_system = new SoundSystem(m_driver);
		ASSERT_TRUE(m_system->create(m_desc));
	}

	// Lets `blocks` more blocks through and returns output channel c of all kept blocks.
	std::vector<float> capture(uint32_t blocks, uint32_t c)
	{
		m_driver->setAllowance(1 + blocks);
		EXPECT_TRUE(m_driver->waitFor(1 + blocks));
		return m_driver->channel(c);
	}

	// Where the sound starts: the first non-zero sample, which must open a block.
	std::size_t soundStart(const std::vector<float>& out)
	{
		const std::size_t start = firstAbove(out);
		EXPECT_LT(start, out.size());
		EXPECT_EQ(start % N, 0u);
		return start;
	}
};

}

TEST_F(SoundSystemTest, HalfRateStaticSoundIsMixedAtTheOutputRate)
{
	createHeld();
	ASSERT_TRUE(m_system->play(makeSound(22050, 2, GeneratedBuffer::Endless, ramp), 1, false));
	const std::vector<float> left = capture(12, 0);
	const std::vector<float> right = m_driver->channel(1);
	const std::size_t start = soundStart(left);
	ASSERT_GE(left.size(), start + 4 * N);
	for (std::size_t j = 0; j < 4 * N; ++j)
	{
		ASSERT_EQ(left[start + j], ramp(0, j / 2)) << j;
		ASSERT_EQ(right[start + j], ramp(1, j / 2)) << j;
	}
	for (const CaptureDriver::Captured& block : m_driver->blocks())
	{
		EXPECT_EQ(block.sampleRate, 44100u);
		EXPECT_EQ(block.channelCount, 2u);
		EXPECT_EQ(block.samples[0].size(), N);
	}
}

TEST_F(SoundSystemTest, ChannelAndMasterVolumesMultiply)
{
	createHeld();
	m_system->setVolume(0.5f);
	m_system->getChannel(2)->setVolume(0.5f);
	ASSERT_TRUE(m_system->playOnChannel(2, makeSound(44100, 1, GeneratedBuffer::Endless, ramp), 1));
	const std::vector<float> out = capture(10, 0);
	const std::size_t start = soundStart(out);
	for (std::size_t j = 0; j < 3 * N; ++j)
		ASSERT_EQ(out[start + j], 0.25f * ramp(0, j)) << j;
}

TEST_F(SoundSystemTest, ChannelMatrixRoutesSourceToOutput)
{
	// Source 0 to output 1 at half gain, source 1 to output 0.
	for (auto& row : m_desc.driverDesc.channelMatrix)
		for (float& gain : row)
			gain = 0.0f;
	m_desc.driverDesc.channelMatrix[1][0] = 0.5f;
	m_desc.driverDesc.channelMatrix[0][1] = 1.0f;
	createHeld();
	ASSERT_TRUE(m_system->play(makeSound(44100, 2, GeneratedBuffer::Endless, ramp), 1, false));
	const std::vector<float> out0 = capture(10, 0);
	const std::vector<float> out1 = m_driver->channel(1);
	const std::size_t start = soundStart(out1);
	for (std::size_t j = 0; j < 2 * N; ++j)
	{
		ASSERT_EQ(out1[start + j], 0.5f * ramp(0, j)) << j;
		ASSERT_EQ(out0[start + j], ramp(1, j)) << j;
	}
}

TEST_F(SoundSystemTest, MasterVolumeZeroIsSilence)
{
	createHeld();
	m_system->setVolume(0.0f);
	ASSERT_TRUE(m_system->play(makeConstantSound(44100, 2, GeneratedBuffer::Endless, 1.0f), 1, false));
	const std::vector<float> out = capture(8, 0);
	EXPECT_EQ(firstAbove(out), out.size());
	EXPECT_TRUE(m_system->getChannel(0)->isPlaying());
}

TEST_F(SoundSystemTest, NoChannelsMixesSilence)
{
	m_desc.channels = 0;
	createHeld();
	EXPECT_EQ(m_system->getChannelCount(), 0u);
	EXPECT_FALSE(m_system->play(makeConstantSound(44100, 1, 100, 1.0f), 1, false));
	EXPECT_FALSE(m_system->play(makeConstantSound(44100, 1, 100, 1.0f), 1, true));
	const std::vector<float> out = capture(5, 1);
	EXPECT_EQ(out.size(), 6 * N);
	EXPECT_EQ(firstAbove(out), out.size());
}

TEST_F(SoundSystemTest, BlockLengthIsRoundedDownToFour)
{
	m_desc.driverDesc.blockSamples = 1023;
	createHeld();
	EXPECT_EQ(m_driver->desc().blockSamples, 1020u);
	ASSERT_TRUE(m_system->play(makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.5f), 1, false));
	const std::vector<float> out = capture(6, 0);
	for (const CaptureDriver::Captured& block : m_driver->blocks())
		EXPECT_EQ(block.samples[0].size(), 1020u);
	const std::size_t start = firstAbove(out);
	EXPECT_EQ(start % 1020, 0u);
	EXPECT_EQ(out[start + 1019], 0.5f);
	EXPECT_EQ(out[start + 1020], 0.5f);
}

TEST_F(SoundSystemTest, AutomaticChannelChoiceFollowsPriorities)
{
	// Each channel: -1 free, -2 reserved and free, else busy with that priority.
	const struct
	{
		std::vector<int> channels;
		uint32_t priority;
		int expected;
	} cases[] = {
		{ { 5, -1, 1 }, 10, 1 },     // the first free channel
		{ { 1, -1 }, 10, 1 },        // free beats a busy lower priority after it... and before it
		{ { 3, 2, 2 }, 5, 1 },       // lowest priority below the new one, lower id among equals
		{ { 5, 5 }, 5, -1 },         // equal priority is never taken over
		{ { 7, 4, 9 }, 3, -1 },      // nothing below the new priority
		{ { -2, 1 }, 2, 1 },         // a reserved channel is skipped even when free
		{ { -2, -2 }, 100, -1 },     // everything reserved
	};
	for (const auto& c : cases)
	{
		Ref<CaptureDriver> driver = new CaptureDriver();
		SoundSystemCreateDesc desc = m_desc;
		desc.channels = uint32_t(c.channels.size());
		Ref<SoundSystem> system = new SoundSystem(driver);
		ASSERT_TRUE(system->create(desc));
		for (uint32_t i = 0; i < c.channels.size(); ++i)
		{
			if (c.channels[i] == -2)
				system->getChannel(i)->setExclusive();
			else if (c.channels[i] >= 0)
			{
				ASSERT_TRUE(system->playOnChannel(i, makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), uint32_t(c.channels[i])));
			}
		}
		Ref<SoundChannel> channel = system->play(makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), c.priority, false);
		if (c.expected < 0)
			EXPECT_FALSE(channel) << c.priority;
		else
		{
			ASSERT_TRUE(channel) << c.priority;
			EXPECT_EQ(channel->getId(), uint32_t(c.expected));
			EXPECT_EQ(channel->getPriority(), c.priority);
		}
		system->destroy();
	}
}

TEST_F(SoundSystemTest, PlayOnChannelTakesReservedAndBusyChannels)
{
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	m_system->getChannel(3)->setExclusive();
	EXPECT_TRUE(m_system->playOnChannel(3, makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), 50));
	Ref<SoundChannel> channel = m_system->playOnChannel(3, makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), 1);
	ASSERT_TRUE(channel);
	EXPECT_EQ(channel->getPriority(), 1u);
	EXPECT_FALSE(m_system->playOnChannel(4, makeConstantSound(44100, 1, 10, 0.1f), 1));
	EXPECT_FALSE(m_system->getChannel(4));

	m_system->stopAll();
	for (uint32_t i = 0; i < m_system->getChannelCount(); ++i)
		EXPECT_FALSE(m_system->getChannel(i)->isPlaying());
}

TEST_F(SoundSystemTest, WaitingPlayGivesUpWhenEveryChannelIsReserved)
{
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	for (uint32_t i = 0; i < m_system->getChannelCount(); ++i)
		m_system->getChannel(i)->setExclusive();
	// It returns at once rather than at the deadline: bench/Sound's "SoundSystem/PlayEveryChannelReserved"
	// measures that; here only the answer counts.
	EXPECT_FALSE(m_system->play(makeConstantSound(44100, 1, 100, 0.1f), 100, true));
	for (uint32_t i = 0; i < m_system->getChannelCount(); ++i)
		EXPECT_FALSE(m_system->getChannel(i)->isPlaying());
}

TEST_F(SoundSystemTest, WaitingPlayGivesUpAtItsDeadline)
{
	m_desc.channels = 2;
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	for (uint32_t i = 0; i < 2; ++i)
		ASSERT_TRUE(m_system->playOnChannel(i, makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), 10));
	// It waits for a channel to finish (no load can make that shorter) and then gives up.
	const auto started = Clock::now();
	EXPECT_FALSE(m_system->play(makeConstantSound(44100, 1, 100, 0.1f), 5, true));
	EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(1900));
	for (uint32_t i = 0; i < 2; ++i)
		EXPECT_EQ(m_system->getChannel(i)->getPriority(), 10u);
}

TEST_F(SoundSystemTest, WaitingPlayTakesAChannelThatFinishes)
{
	m_desc.channels = 1;
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	// About ten blocks long, then the channel is free.
	ASSERT_TRUE(m_system->play(makeConstantSound(44100, 1, 10 * N, 0.1f), 10, false));
	Ref<SoundChannel> channel = m_system->play(makeConstantSound(44100, 1, 100, 0.1f), 5, true);
	ASSERT_TRUE(channel);
	EXPECT_EQ(channel->getPriority(), 5u);
}

TEST_F(SoundSystemTest, SurroundPanningAtTheExamplePosition)
{
	Ref<SurroundEnvironment> environment = new SurroundEnvironment(20.0f, 1.0f, false);
	Ref<SurroundFilter> filter = new SurroundFilter(environment);
	filter->setSpeakerPosition(Vector4(10, 0, 0, 1));
	createHeld();
	m_system->getChannel(0)->setFilter(filter);
	ASSERT_TRUE(m_system->playOnChannel(0, makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.5f), 1));
	const std::vector<float> left = capture(8, 0);
	const std::vector<float> right = m_driver->channel(1);
	const std::size_t start = soundStart(right);
	for (std::size_t j = 0; j < 2 * N; ++j)
	{
		ASSERT_NEAR(right[start + j], 0.5f * 0.5f, 1e-6) << j;
		ASSERT_NEAR(left[start + j], 0.5f * 0.1f, 1e-6) << j;
	}
}

TEST_F(SoundSystemTest, FullSurroundPanningOnSixOutputs)
{
	m_desc.driverDesc.hwChannels = 6;
	Ref<SurroundEnvironment> environment = new SurroundEnvironment(10.0f, 1.0f, true);
	Ref<SurroundFilter> filter = new SurroundFilter(environment);
	filter->setSpeakerPosition(Vector4(0, 0, 5, 1));
	createHeld();
	m_system->getChannel(1)->setFilter(filter);
	ASSERT_TRUE(m_system->playOnChannel(1, makeConstantSound(44100, 1, GeneratedBuffer::Endless, 1.0f), 1));
	m_driver->setAllowance(9);
	ASSERT_TRUE(m_driver->waitFor(9));
	const std::vector<float> frontLeft = m_driver->channel(0);
	const std::size_t start = soundStart(frontLeft);
	// Front pair g = 0.625 at far 0.5; centre, LFE and the side pair silent.
	const float expected[6] = { 0.3125f, 0.3125f, 0.0f, 0.0f, 0.0f, 0.0f };
	for (uint32_t c = 0; c < 6; ++c)
	{
		const std::vector<float> out = m_driver->channel(c);
		EXPECT_NEAR(out[start], expected[c], 1e-5) << c;
		EXPECT_NEAR(out[start + N + 7], expected[c], 1e-5) << c;
	}
}

TEST_F(SoundSystemTest, LowPassOutputMatchesReference)
{
	const float cutOff = 800.0f;
	createHeld();
	m_system->getChannel(0)->setFilter(new LowPassFilter(cutOff));
	// A square wave of period 64 between +0.5 and -0.5.
	auto square = [](uint32_t, uint64_t i) { return (i / 32) % 2 == 0 ? 0.5f : -0.5f; };
	ASSERT_TRUE(m_system->playOnChannel(0, makeSound(44100, 1, GeneratedBuffer::Endless, square), 1));
	const std::vector<float> out = capture(10, 0);
	const std::size_t start = soundStart(out);

	const double a = (1.0 / 44100.0) / (1.0 / 44100.0 + 1.0 / cutOff);
	double y = 0.0;
	for (std::size_t n = 0; n < 4 * N; ++n)
	{
		y = square(0, n) * a + y * (1.0 - a);
		ASSERT_NEAR(out[start + n], y, 1e-5) << n;
	}
}

TEST_F(SoundSystemTest, ShutdownWithSoundsPlayingEnds)
{
	// How long the shutdown takes is measured by bench/Sound's "SoundSystem/DestroyWhilePlaying".
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	for (uint32_t i = 0; i < m_system->getChannelCount(); ++i)
		ASSERT_TRUE(m_system->play(makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), 1, false));
	ASSERT_TRUE(m_driver->waitFor(20));

	m_system->destroy();
	EXPECT_EQ(m_driver->destroys(), 1);
	m_system = nullptr;
}

TEST_F(SoundSystemTest, FailedDriverFailsCreate)
{
	m_driver->failCreate();
	Ref<SoundSystem> system = new SoundSystem(m_driver);
	EXPECT_FALSE(system->create(m_desc));
	EXPECT_EQ(m_driver->count(), 0u);
}

TEST_F(SoundSystemTest, ChannelsSurviveDestroy)
{
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	m_system->destroy();
	EXPECT_EQ(m_system->getChannelCount(), 4u);
	EXPECT_TRUE(m_system->getChannel(3));
	m_system = nullptr;
}

// A channel held on past its system (an entity released after the audio server) ends its sound as
// the system goes; stopping it then touches nothing of the system.
TEST_F(SoundSystemTest, ChannelHeldPastItsSystemEndsItsSoundAndStopsSafely)
{
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	Ref<SoundChannel> channel = m_system->playOnChannel(2, makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), 1);
	ASSERT_TRUE(channel);
	m_system->destroy();
	EXPECT_TRUE(channel->isPlaying());

	m_system = nullptr;
	EXPECT_FALSE(channel->isPlaying());
	EXPECT_FALSE(channel->getSound());
	channel->stop();
	EXPECT_FALSE(channel->isPlaying());
}

TEST_F(SoundSystemTest, RefusedSoundIsNotWaitedFor)
{
	m_system = new SoundSystem(m_driver);
	ASSERT_TRUE(m_system->create(m_desc));
	korvane::test::LogCapture errors;
	EXPECT_FALSE(m_system->play(nullptr, 1, true));
	// One refusal, one line: a play that waited and tried again would be refused again.
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"playSound failed; no sound" });
}
