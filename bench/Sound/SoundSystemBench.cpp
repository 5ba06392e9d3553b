/*
 * Measures how fast the sound system mixes when nothing holds it to real time. A driver that
 * discards its blocks is handed to a SoundSystem, whose threads submit to it while the benchmark
 * thread waits in waitFor; a block count under a mutex is what the two sides share. Each iteration
 * waits for a fixed run of blocks, and the time spent waiting becomes the reported multiple.
 */
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>
#include "Core/Log/Log.h"
#include "Core/Math/Vector4.h"
#include "Sound/ISoundBuffer.h"
#include "Sound/ISoundDriver.h"
#include "Sound/LowPassFilter.h"
#include "Sound/Sound.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"
#include "Sound/SurroundFilter.h"
#include "SoundBenchSupport.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::bench;

namespace
{

const uint32_t c_rate = 44100;
const uint32_t c_blockSamples = 1024;
// Ten seconds of output, in whole blocks.
const uint32_t c_blocks = (10 * c_rate + c_blockSamples - 1) / c_blockSamples;

// Takes blocks as fast as they come and counts them.
class CountingDriver : public ISoundDriver
{
public:
	bool create(const SoundDriverDesc&, Ref<ISoundMixer>&) override { return true; }
	void destroy() override {}
	// Returns at once, so the driver never paces its caller.
	void wait() override {}

	void submit(const SampleBlock& block) override
	{
		std::lock_guard<std::mutex> lock(m_lock);
		if (++m_count == m_target)
			m_condition.notify_all();
	}

	void waitFor(uint64_t target)
	{
		// The goal is relative to the present count, so blocks that arrived between calls are left
		// out. It is set under the lock that submit takes, so the count cannot step past it
		// unseen, which the equality test there relies on.
		std::unique_lock<std::mutex> lock(m_lock);
		m_target = m_count + target;
		m_condition.wait(lock, [&] { return m_count >= m_target; });
	}

private:
	std::mutex m_lock;
	std::condition_variable m_condition;
	uint64_t m_count = 0;
	uint64_t m_target = 0;
};

// 32 channels, half through a low-pass and half through stereo surround, mixed by the system's
// threads into 44.1 kHz stereo. The counter is the multiple of real time.
void BM_Mix32ChannelsThroughFilters(benchmark::State& state)
{
	SilentSink silent;
	ILogSink* previous = log::warning.setTarget(&silent);
	Ref<CountingDriver> driver = new CountingDriver();
	Ref<SoundSystem> system = new SoundSystem(driver);
	SoundSystemCreateDesc desc;
	desc.channels = 32;
	desc.driverDesc.sampleRate = c_rate;
	desc.driverDesc.bitsPerSample = 16;
	desc.driverDesc.hwChannels = 2;
	desc.driverDesc.blockSamples = c_blockSamples;
	desc.driverDesc.queuedBlocks = 3;
	if (!system->create(desc))
	{
		log::warning.setTarget(previous);
		state.SkipWithError("sound system not created");
		return;
	}

	Ref<SurroundEnvironment> environment = new SurroundEnvironment(10.0f, 1.0f, false);
	Ref<Sound> sound = new Sound(new ToneBuffer());
	for (uint32_t i = 0; i < 32; ++i)
	{
		Ref<SoundChannel> channel = system->getChannel(i);
		if (i % 2 == 0)
			channel->setFilter(new LowPassFilter(500.0f + 100.0f * float(i)));
		else
		{
			Ref<SurroundFilter> filter = new SurroundFilter(environment);
			filter->setSpeakerPosition(Vector4(float(i) - 16.0f, 0.0f, 3.0f, 1.0f));
			channel->setFilter(filter);
		}
		system->playOnChannel(i, sound, 1);
	}

	double seconds = 0.0;
	for (auto _ : state)
	{
		const auto started = std::chrono::steady_clock::now();
		driver->waitFor(c_blocks);
		seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
	}
	system->destroy();
	// Put back only after destroy, so warnings logged during shutdown are still swallowed, and
	// before silent goes out of scope.
	log::warning.setTarget(previous);

	// 431 blocks of 1024 samples are 441,344 samples, about 10.008 s at 44.1 kHz; two seconds of
	// waiting per iteration would report about 5.
	const double played = double(c_blocks) * c_blockSamples / c_rate;
	state.counters["realtime_multiple"] = played * double(state.iterations()) / seconds;
}

}

BENCHMARK(BM_Mix32ChannelsThroughFilters)->Unit(benchmark::kMillisecond)->UseRealTime();
