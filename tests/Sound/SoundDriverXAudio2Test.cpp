#include <gtest/gtest.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Platform/XAudio2/FailureSwitch.h"
#include "Platform/XAudio2/XAudio2.h"
#include "Sound/SoundSystem.h"
#include "Sound/XAudio2/SoundDriverXAudio2.h"
#include "Sound/XAudio2/SourceFormat.h"
#include "SoundTestObjects.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;

namespace
{

SoundDriverDesc driverDesc(uint16_t hwChannels, uint8_t bits = 16, uint32_t blockSamples = 1024)
{
	SoundDriverDesc desc;
	desc.sampleRate = 44100;
	desc.bitsPerSample = bits;
	desc.hwChannels = hwChannels;
	desc.blockSamples = blockSamples;
	desc.queuedBlocks = 3;
	return desc;
}

// Runs its scope on SDL's disk audio driver, which writes what is played to a file in real time.
class DiskAudio
{
public:
	DiskAudio()
	{
		m_path = std::filesystem::temp_directory_path() / ("halvorn-sound-" + std::to_string(getpid()) + ".raw");
		std::filesystem::remove(m_path);
		setenv("SDL_AUDIODRIVER", "disk", 1);
		setenv("SDL_DISKAUDIOFILE", m_path.c_str(), 1);
	}

	~DiskAudio()
	{
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		unsetenv("SDL_DISKAUDIOFILE");
		std::filesystem::remove(m_path);
	}

	std::vector<uint8_t> bytes() const
	{
		std::ifstream file(m_path, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
	}

	std::vector<int16_t> samples16() const
	{
		const std::vector<uint8_t> raw = bytes();
		std::vector<int16_t> samples(raw.size() / 2);
		for (std::size_t i = 0; i < samples.size(); ++i)
			samples[i] = int16_t(uint16_t(raw[2 * i] | (raw[2 * i + 1] << 8)));
		return samples;
	}

private:
	std::filesystem::path m_path;
};

// Submits blocks of `value(channel, frame)` the way the submit thread does: submit, then wait.
void play(SoundDriverXAudio2& driver, uint32_t channels, uint32_t blockSamples, uint32_t blocks, float (*value)(uint32_t, uint32_t))
{
	std::vector<std::vector<float>> data(channels, std::vector<float>(blockSamples));
	for (uint32_t c = 0; c < channels; ++c)
		for (uint32_t i = 0; i < blockSamples; ++i)
			data[c][i] = value(c, i);
	SampleBlock block;
	for (uint32_t c = 0; c < channels; ++c)
		block.samples[c] = data[c].data();
	block.sampleCount = blockSamples;
	block.sampleRate = 44100;
	block.channelCount = channels;
	for (uint32_t b = 0; b < blocks; ++b)
	{
		driver.submit(block);
		driver.wait();
	}
}

const float c_conversionValues[8] = { 1.5f, -1.0f, 0.5f, -1.5f, 0.25f, -0.25f, 1.0f, -0.5f };

float conversionPattern(uint32_t c, uint32_t i)
{
	return c == 0 ? c_conversionValues[i % 8] : 0.0f;
}

float silence(uint32_t, uint32_t)
{
	return 0.0f;
}

// Submits blocks of silence as the submit thread does, counting each submit and each wait that returned.
class Submitter
{
public:
	Submitter(SoundDriverXAudio2* driver, uint32_t blocks) : m_driver(driver), m_blocks(blocks) {}

	void run()
	{
		std::vector<float> data(256, 0.0f);
		SampleBlock block;
		block.samples[0] = block.samples[1] = data.data();
		block.sampleCount = 256;
		block.sampleRate = 44100;
		block.channelCount = 2;
		for (uint32_t b = 0; b < m_blocks; ++b)
		{
			m_driver->submit(block);
			count(m_submitted);
			m_driver->wait();
			if (ThreadManager::getInstance().getCurrentThread()->stopped())
				return;
			count(m_waited);
		}
	}

	bool waitSubmitted(uint32_t count)
	{
		std::unique_lock<std::mutex> lock(m_lock);
		return m_condition.wait_for(lock, HangCeiling, [&] { return m_submitted >= count; });
	}

	uint32_t waited() const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return m_waited;
	}

private:
	SoundDriverXAudio2* m_driver;
	uint32_t m_blocks;
	mutable std::mutex m_lock;
	std::condition_variable m_condition;
	uint32_t m_submitted = 0;
	uint32_t m_waited = 0;

	void count(uint32_t& counter)
	{
		std::lock_guard<std::mutex> lock(m_lock);
		++counter;
		m_condition.notify_all();
	}
};

// Passes every call on to a driver and counts the submits, so a test sees where the submit thread is.
class CountingDriver : public ISoundDriver
{
public:
	explicit CountingDriver(ISoundDriver* inner) : m_inner(inner) {}

	bool create(const SoundDriverDesc& desc, Ref<ISoundMixer>& outMixer) override { return m_inner->create(desc, outMixer); }

	void destroy() override
	{
		m_inner->destroy();
		std::lock_guard<std::mutex> lock(m_lock);
		++m_destroys;
	}

	void wait() override { m_inner->wait(); }

	void submit(const SampleBlock& block) override
	{
		m_inner->submit(block);
		std::lock_guard<std::mutex> lock(m_lock);
		++m_submitted;
		m_condition.notify_all();
	}

	bool waitSubmitted(uint64_t count)
	{
		std::unique_lock<std::mutex> lock(m_lock);
		return m_condition.wait_for(lock, HangCeiling, [&] { return m_submitted >= count; });
	}

	uint64_t submitted() const { std::lock_guard<std::mutex> lock(m_lock); return m_submitted; }
	int32_t destroys() const { std::lock_guard<std::mutex> lock(m_lock); return m_destroys; }

private:
	Ref<ISoundDriver> m_inner;
	mutable std::mutex m_lock;
	std::condition_variable m_condition;
	uint64_t m_submitted = 0;
	int32_t m_destroys = 0;
};

}

TEST(SoundDriverXAudio2Test, ChannelCountTable)
{
	const struct { uint16_t channels; DWORD mask; } accepted[] = { { 2, 0x3 }, { 3, 0xB }, { 5, 0x60B }, { 6, 0x60F }, { 8, 0x63F } };
	for (const auto& c : accepted)
	{
		WAVEFORMATEXTENSIBLE format;
		ASSERT_TRUE(buildSourceFormat(driverDesc(c.channels), format));
		EXPECT_EQ(format.dwChannelMask, c.mask);
		EXPECT_EQ(format.Format.wFormatTag, 0xFFFE);
		EXPECT_EQ(format.Format.nChannels, c.channels);
		EXPECT_EQ(format.Format.nBlockAlign, 2 * c.channels);
		EXPECT_EQ(format.Format.nAvgBytesPerSec, 2u * c.channels * 44100u);
		EXPECT_EQ(format.Format.cbSize, 22);
		EXPECT_EQ(format.Samples.wValidBitsPerSample, 16);
		EXPECT_TRUE(format.SubFormat == KSDATAFORMAT_SUBTYPE_PCM);

		Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
		Ref<ISoundMixer> mixer;
		korvane::test::LogCapture errors;
		EXPECT_TRUE(driver->create(driverDesc(c.channels), mixer)) << c.channels;
		EXPECT_FALSE(mixer);
		EXPECT_TRUE(errors.lines().empty());
		driver->destroy();
	}

	for (uint16_t refused : { 1, 4, 7, 9 })
	{
		Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
		Ref<ISoundMixer> mixer;
		korvane::test::LogCapture errors;
		EXPECT_FALSE(driver->create(driverDesc(refused), mixer)) << refused;
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to create XAudio2 sound driver; Incorrect number of channels" });
		// What was made before the refusal goes with destroy; a second destroy finds nothing.
		driver->destroy();
		driver->destroy();
	}
}

TEST(SoundDriverXAudio2Test, EachFailedCreateStepIsReportedAndUndone)
{
	using korvane::xaudio2::FailurePoint;
	// Result codes as signed decimals: 0x80040154, 0x88960004, 0x80070057.
	const struct { FailurePoint point; uint8_t bits; const wchar_t* message; } cases[] = {
		{ FailurePoint::CreateInstance, 16, L"Unable to create XAudio2 sound driver; XAudio2Create failed (-2147221164)" },
		{ FailurePoint::Initialize, 16, L"Unable to create XAudio2 sound driver; XAudio2Create failed (-2147467259)" },
		{ FailurePoint::CreateMasteringVoice, 16, L"Unable to create XAudio2 sound driver; CreateMasteringVoice failed (2 channels, -2003435516)" },
		{ FailurePoint::CreateSourceVoice, 16, L"Unable to create XAudio2 sound driver; CreateSourceVoice failed (-2003435516)" },
	};
	for (const auto& c : cases)
	{
		korvane::xaudio2::failNext(c.point);
		Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
		Ref<ISoundMixer> mixer;
		korvane::test::LogCapture errors;
		EXPECT_FALSE(driver->create(driverDesc(2, c.bits), mixer));
		EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ c.message });
		driver->destroy();
		// Submit and wait on a driver without a voice do nothing.
		driver->submit(SampleBlock());
		driver->wait();
	}

	// A sample width the device cannot take is refused by the voice.
	Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
	Ref<ISoundMixer> mixer;
	korvane::test::LogCapture errors;
	EXPECT_FALSE(driver->create(driverDesc(2, 24), mixer));
	EXPECT_EQ(errors.lines(), std::vector<std::wstring>{ L"Unable to create XAudio2 sound driver; CreateSourceVoice failed (-2147024809)" });

	// And after all that a driver is made as usual.
	Ref<SoundDriverXAudio2> working = new SoundDriverXAudio2();
	EXPECT_TRUE(working->create(driverDesc(2), mixer));
}

TEST(SoundDriverXAudio2Test, WaitHoldsTheThirdBufferUntilTheDeviceFinishesOne)
{
	// The device is stalled from the start, so no buffer ever finishes: two blocks go through, the
	// third submit's wait holds on until the device comes back, then all blocks follow.
	Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
	Ref<ISoundMixer> mixer;
	ASSERT_TRUE(driver->create(driverDesc(2, 16, 256), mixer));
	korvane::xaudio2::setDeviceStalled(true);
	Submitter submitter{ driver, 10 };
	Thread* thread = ThreadManager::getInstance().create(bindFunctor(&submitter, &Submitter::run), L"Test submitter", -1);
	ASSERT_TRUE(thread);
	ASSERT_TRUE(thread->start());
	ASSERT_TRUE(submitter.waitSubmitted(3));
	// A wait that did not hold would let the thread run through all ten blocks at once.
	EXPECT_FALSE(thread->wait(300));
	EXPECT_EQ(submitter.waited(), 2u);

	korvane::xaudio2::setDeviceStalled(false);
	EXPECT_TRUE(thread->wait(int32_t(HangCeiling.count())));
	EXPECT_EQ(submitter.waited(), 10u);
	ThreadManager::getInstance().destroy(thread);
	driver->destroy();
}

TEST(SoundDriverXAudio2Test, WaitOnADeadDeviceEndsWhenItsThreadIsStopped)
{
	// How soon it ends is measured by bench/Sound's "Driver/StopOnStalledDevice".
	Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
	Ref<ISoundMixer> mixer;
	ASSERT_TRUE(driver->create(driverDesc(2, 16, 256), mixer));
	korvane::xaudio2::setDeviceStalled(true);

	Submitter submitter{ driver, 4 };
	Thread* thread = ThreadManager::getInstance().create(bindFunctor(&submitter, &Submitter::run), L"Test waiter", -1);
	ASSERT_TRUE(thread);
	ASSERT_TRUE(thread->start());
	// The thread is stuck: three buffers queued and none ever finishes.
	ASSERT_TRUE(submitter.waitSubmitted(3));
	EXPECT_FALSE(thread->wait(300));

	EXPECT_TRUE(thread->stop());
	EXPECT_EQ(submitter.waited(), 2u);
	ThreadManager::getInstance().destroy(thread);

	korvane::xaudio2::setDeviceStalled(false);
	driver->destroy();
}

TEST(SoundDriverXAudio2Test, SystemShutdownOnADeadDeviceEnds)
{
	// How soon it ends is measured by bench/Sound's "SoundSystem/DestroyOnStalledDevice".
	korvane::xaudio2::setDeviceStalled(true);
	Ref<CountingDriver> driver = new CountingDriver(new SoundDriverXAudio2());
	Ref<SoundSystem> system = new SoundSystem(driver);
	SoundSystemCreateDesc desc;
	desc.channels = 8;
	desc.driverDesc = driverDesc(2);
	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(system->create(desc));
	for (int i = 0; i < 8; ++i)
		ASSERT_TRUE(system->play(makeConstantSound(44100, 1, GeneratedBuffer::Endless, 0.1f), 1, false));
	// The third block fills the device: the submit thread is in its wait, which no buffer end
	// will ever end, and the mixer fills the queue behind it.
	ASSERT_TRUE(driver->waitSubmitted(3));

	system->destroy();
	EXPECT_EQ(driver->destroys(), 1);
	EXPECT_EQ(driver->submitted(), 3u);
	korvane::xaudio2::setDeviceStalled(false);
}

TEST(SoundDriverXAudio2Test, SamplesAreClampedThenTruncated)
{
	// 16 bits: x clamped to [-1, 1], times 32767, truncated toward zero.
	{
		DiskAudio disk;
		Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
		Ref<ISoundMixer> mixer;
		ASSERT_TRUE(driver->create(driverDesc(2, 16, 256), mixer));
		play(*driver, 2, 256, 1, conversionPattern);
		play(*driver, 2, 256, 4, silence);
		driver->destroy();

		const std::vector<int16_t> out = disk.samples16();
		std::size_t first = 0;
		while (first < out.size() && out[first] == 0)
			++first;
		ASSERT_LT(first + 16, out.size());
		ASSERT_EQ(first % 2, 0u);
		const int16_t expected[8] = { 32767, -32767, 16383, -32767, 8191, -8191, 32767, -16383 };
		for (int i = 0; i < 8; ++i)
		{
			EXPECT_EQ(out[first + 2 * i], expected[i]) << i;
			EXPECT_EQ(out[first + 2 * i + 1], 0) << i;
		}
	}
	// 8 bits: x times 127 truncated, plus 128.
	{
		DiskAudio disk;
		Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
		Ref<ISoundMixer> mixer;
		ASSERT_TRUE(driver->create(driverDesc(2, 8, 256), mixer));
		play(*driver, 2, 256, 1, conversionPattern);
		play(*driver, 2, 256, 4, silence);
		driver->destroy();

		const std::vector<uint8_t> out = disk.bytes();
		std::size_t first = 0;
		while (first < out.size() && out[first] == 128)
			++first;
		ASSERT_LT(first + 16, out.size());
		const uint8_t expected[8] = { 255, 1, 191, 1, 159, 97, 255, 65 };
		for (int i = 0; i < 8; ++i)
		{
			EXPECT_EQ(out[first + 2 * i], expected[i]) << i;
			EXPECT_EQ(out[first + 2 * i + 1], 128) << i;
		}
	}
}

TEST(SoundDriverXAudio2Test, OneSecondToneReachesTheDevice)
{
	DiskAudio disk;
	const double Pi = 3.14159265358979323846;
	const uint64_t toneSamples = 44100;
	// The tone, then 0.3 s of silence so that its end has left the queue and the device buffers
	// by the time the sound ends.
	Ref<GeneratedBuffer> buffer;
	Ref<Sound> tone = makeSound(44100, 1, toneSamples + 13230, [&](uint32_t, uint64_t i) {
		return i < toneSamples ? float(0.5 * std::sin(2.0 * Pi * 440.0 * double(i) / 44100.0)) : 0.0f;
	}, &buffer);

	Ref<SoundSystem> system = new SoundSystem(new SoundDriverXAudio2());
	SoundSystemCreateDesc desc;
	desc.channels = 16;
	desc.driverDesc = driverDesc(2);
	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(system->create(desc));
	ASSERT_TRUE(system->play(tone, 1, false));
	ASSERT_TRUE(buffer->waitEnded());
	system->destroy();

	const std::vector<int16_t> out = disk.samples16();
	std::vector<double> left, right;
	for (std::size_t i = 0; i + 1 < out.size(); i += 2)
	{
		left.push_back(out[i]);
		right.push_back(out[i + 1]);
	}
	std::size_t first = 0;
	while (first < left.size() && std::fabs(left[first]) < 300.0)
		++first;
	std::size_t last = left.size();
	while (last > first && std::fabs(left[last - 1]) < 300.0)
		--last;
	ASSERT_LT(first, last);
	// A device starved on a loaded machine plays silence between blocks: those runs of exact
	// zeros are not the tone's (a 440 Hz sine never rests at zero for a millisecond), so they are
	// cut out before the tone is measured. Each cut may add or lose one zero crossing.
	std::vector<double> heard;
	std::vector<double> heardRight;
	uint32_t gaps = 0;
	for (std::size_t i = first; i < last;)
	{
		std::size_t run = i;
		while (run < last && left[run] == 0.0 && right[run] == 0.0)
			++run;
		if (run - i >= 44)
		{
			++gaps;
			i = run;
			continue;
		}
		const std::size_t end = run > i ? run : i + 1;
		for (; i < end; ++i)
		{
			heard.push_back(left[i]);
			heardRight.push_back(right[i]);
		}
	}
	// The tone is one second, less the quiet ends.
	EXPECT_NEAR(double(heard.size()), 44100.0, 20.0);

	double sum = 0.0, rightSum = 0.0;
	uint32_t rising = 0;
	for (std::size_t i = 0; i < heard.size(); ++i)
	{
		sum += heard[i] * heard[i];
		rightSum += heardRight[i] * heardRight[i];
		if (i > 0 && heard[i - 1] < 0.0 && heard[i] >= 0.0)
			++rising;
	}
	// A sine of amplitude 0.5 x 32767 has an RMS of 0.5 x 32767 / sqrt(2) = 11585.2.
	EXPECT_NEAR(std::sqrt(sum / double(heard.size())), 11585.2, 60.0);
	EXPECT_EQ(rightSum, 0.0);
	// 440 rising zero crossings in one second.
	EXPECT_NEAR(double(rising) * 44100.0 / double(heard.size()), 440.0, 1.5 + gaps);
}
