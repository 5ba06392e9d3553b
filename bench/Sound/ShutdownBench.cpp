#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Platform/XAudio2/FailureSwitch.h"
#include "Sound/ISoundDriver.h"
#include "Sound/Sound.h"
#include "Sound/SoundSystem.h"
#include "Sound/XAudio2/SoundDriverXAudio2.h"
#include "SoundBenchSupport.h"

// How long the sound system takes to give up waiting: a waiting play with every channel reserved,
// and shutdown with sounds playing on a live device and on a device that stopped finishing buffers
// (its threads notice a stop within their 100 ms polls). The tests only check that these end; the
// times are measured here. The XAudio2 cases run on SDL's dummy audio driver.

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::bench;

namespace
{

using Clock = std::chrono::steady_clock;

SoundSystemCreateDesc systemDesc()
{
	SoundSystemCreateDesc desc;
	desc.channels = 16;
	desc.driverDesc.sampleRate = 44100;
	desc.driverDesc.bitsPerSample = 16;
	desc.driverDesc.hwChannels = 2;
	desc.driverDesc.blockSamples = 1024;
	desc.driverDesc.queuedBlocks = 3;
	return desc;
}

// Passes every call on and counts the submits, so a run starts once the submit thread has gone
// through as many blocks as it takes to reach the device's wait.
class CountingDriver : public ISoundDriver
{
public:
	explicit CountingDriver(ISoundDriver* inner) : m_inner(inner) {}

	bool create(const SoundDriverDesc& desc, Ref<ISoundMixer>& outMixer) override { return m_inner->create(desc, outMixer); }
	void destroy() override { m_inner->destroy(); }
	void wait() override { m_inner->wait(); }

	void submit(const SampleBlock& block) override
	{
		m_inner->submit(block);
		std::lock_guard<std::mutex> lock(m_lock);
		++m_submitted;
		m_condition.notify_all();
	}

	void waitSubmitted(uint64_t count)
	{
		std::unique_lock<std::mutex> lock(m_lock);
		m_condition.wait(lock, [&] { return m_submitted >= count; });
	}

private:
	Ref<ISoundDriver> m_inner;
	std::mutex m_lock;
	std::condition_variable m_condition;
	uint64_t m_submitted = 0;
};

void useDummyAudio()
{
	// Keeps a driver the caller chose.
	setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void BM_PlayEveryChannelReserved(benchmark::State& state)
{
	useDummyAudio();
	SilentSink silent;
	ILogSink* previous = log::warning.setTarget(&silent);
	Ref<SoundSystem> system = new SoundSystem(new SoundDriverXAudio2());
	if (!system->create(systemDesc()))
	{
		log::warning.setTarget(previous);
		state.SkipWithError("sound system not created");
		return;
	}
	for (uint32_t i = 0; i < system->getChannelCount(); ++i)
		system->getChannel(i)->setExclusive();
	Ref<Sound> sound = new Sound(new ToneBuffer());
	for (auto _ : state)
		benchmark::DoNotOptimize(system->play(sound, 100, true));
	system->destroy();
	log::warning.setTarget(previous);
}

void destroyWithSoundsPlaying(benchmark::State& state, bool stalled)
{
	useDummyAudio();
	SilentSink silent;
	ILogSink* previous = log::warning.setTarget(&silent);
	Ref<Sound> sound = new Sound(new ToneBuffer());
	for (auto _ : state)
	{
		korvane::xaudio2::setDeviceStalled(stalled);
		Ref<CountingDriver> driver = new CountingDriver(new SoundDriverXAudio2());
		Ref<SoundSystem> system = new SoundSystem(driver);
		if (!system->create(systemDesc()))
		{
			state.SkipWithError("sound system not created");
			break;
		}
		for (uint32_t i = 0; i < 8; ++i)
			system->play(sound, 1, false);
		// Three blocks fill the device: the submit thread is in its wait from then on.
		driver->waitSubmitted(3);

		const auto started = Clock::now();
		system->destroy();
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
	}
	korvane::xaudio2::setDeviceStalled(false);
	log::warning.setTarget(previous);
}

void BM_DestroyWhilePlaying(benchmark::State& state)
{
	destroyWithSoundsPlaying(state, false);
}

void BM_DestroyOnStalledDevice(benchmark::State& state)
{
	destroyWithSoundsPlaying(state, true);
}

// A thread that submits and waits as the submit thread does, stopped while the dead device holds it.
void BM_StopOnStalledDevice(benchmark::State& state)
{
	useDummyAudio();
	struct Submitter
	{
		SoundDriverXAudio2* driver = nullptr;
		std::mutex lock;
		std::condition_variable condition;
		uint32_t submitted = 0;

		void run()
		{
			float silence[1024 + 4] = {};
			SampleBlock block;
			block.samples[0] = block.samples[1] = silence;
			block.sampleCount = 1024;
			block.sampleRate = 44100;
			block.channelCount = 2;
			while (!ThreadManager::getInstance().getCurrentThread()->stopped())
			{
				driver->submit(block);
				{
					std::lock_guard<std::mutex> guard(lock);
					++submitted;
				}
				condition.notify_all();
				driver->wait();
			}
		}
	};

	for (auto _ : state)
	{
		Ref<SoundDriverXAudio2> driver = new SoundDriverXAudio2();
		Ref<ISoundMixer> mixer;
		korvane::xaudio2::setDeviceStalled(true);
		if (!driver->create(systemDesc().driverDesc, mixer))
		{
			state.SkipWithError("driver not created");
			break;
		}
		Submitter submitter;
		submitter.driver = driver;
		Thread* thread = ThreadManager::getInstance().create(bindFunctor(&submitter, &Submitter::run), L"Bench submitter", -1);
		if (!thread || !thread->start())
		{
			state.SkipWithError("thread not started");
			break;
		}
		{
			std::unique_lock<std::mutex> guard(submitter.lock);
			submitter.condition.wait(guard, [&] { return submitter.submitted >= 3; });
		}

		const auto started = Clock::now();
		thread->stop();
		state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
		ThreadManager::getInstance().destroy(thread);
		korvane::xaudio2::setDeviceStalled(false);
		driver->destroy();
	}
	korvane::xaudio2::setDeviceStalled(false);
}

}

BENCHMARK(BM_PlayEveryChannelReserved)->Name("SoundSystem/PlayEveryChannelReserved")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DestroyWhilePlaying)->Name("SoundSystem/DestroyWhilePlaying")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_DestroyOnStalledDevice)->Name("SoundSystem/DestroyOnStalledDevice")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StopOnStalledDevice)->Name("Driver/StopOnStalledDevice")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
