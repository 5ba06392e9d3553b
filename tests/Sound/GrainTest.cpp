/*
 * Checks the grains that decide which sounds play, in what order and at what gain, singly and
 * combined into a bank. The fixture stores sounds of one constant value and wraps them in play
 * grains; playGrain then pulls blocks through a cursor and collects the samples. Because a
 * constant sound is a flat run, the output shows which sound played, how loud and for how long. A
 * cursor goes back to the grain that created it. The bank test covers the whole path from the
 * database to the sound driver.
 */
#include <gtest/gtest.h>
#include <chrono>
#include <cmath>
#include <vector>
#include "Common/LogCapture.h"
#include "Core/Math/Random.h"
#include "Sound/Grains/BankBuffer.h"
#include "Sound/Grains/BankResource.h"
#include "Sound/Grains/MuteGrain.h"
#include "Sound/Grains/PlayGrain.h"
#include "Sound/Grains/RandomGrain.h"
#include "Sound/Grains/RepeatGrain.h"
#include "Sound/Grains/SequenceGrain.h"
#include "Sound/Resources/StaticSoundResource.h"
#include "Sound/SoundMixer.h"
#include "Sound/SoundSystem.h"
#include "SoundAssetSupport.h"
#include "SoundTestObjects.h"

using namespace korvane;
using namespace korvane::sound;
using namespace korvane::sound::test;

namespace
{

// Full scale is 32767, not 32768. Several tests compare with exact equality, so this has to round
// just as the conversion of the stored samples does.
float s16(int16_t v)
{
	return float(v) * (1.0f / 32767.0f);
}

class GrainTest : public ::testing::Test
{
protected:
	SoundAssets m_assets;
	SoundMixer m_mixer;
	int m_names = 0;

	//! A static sound of `count` samples of one value.
	Guid constantSound(int16_t value, uint32_t count = 1000, uint32_t rate = 44100)
	{
		const std::vector<uint8_t> data = StaticSoundWriter::make(rate, { std::vector<int16_t>(count, value) }, true, true);
		return m_assets.add(L"/sound" + std::to_wstring(m_names++), new StaticSoundResource(), &data);
	}

	// The default gain of 0 means no change, because a drawn gain g scales samples by 1 + g.
	// Binding succeeds even when the asset is missing; that shows up later as a null cursor. The
	// check is EXPECT because ASSERT returns without a value, which a function returning a Ref
	// cannot do.
	Ref<PlayGrain> play(const Guid& sound, float gainMin = 0.0f, float gainMax = 0.0f, float pitchMin = 1.0f, float pitchMax = 1.0f)
	{
		Ref<PlayGrain> grain = new PlayGrain(resource::ResourceRef<Sound>(sound), RefArray<IFilter>(), gainMin, gainMax, pitchMin, pitchMax);
		EXPECT_TRUE(grain->bind(m_assets.resourceManager));
		return grain;
	}

	// samples joins channel 0 of the blocks. ended tells a grain that finished from one stopped by
	// the block limit, which is how an endless grain is recognised.
	struct Played
	{
		std::vector<SampleBlock> blocks;
		std::vector<float> samples;
		bool ended = false;
	};

	//! Blocks of a grain's cursor for requests of 512, up to a limit.
	Played playGrain(IGrain* grain, ISoundCursor* cursor, uint32_t maxBlocks = 1000)
	{
		Played out;
		for (uint32_t n = 0; n < maxBlocks; ++n)
		{
			// A fresh block for each request: getBlock writes the delivered count into
			// sampleCount, so after a short block a reused one would ask for less.
			SampleBlock block;
			block.sampleCount = 512;
			if (!grain->getBlock(&m_mixer, cursor, block))
			{
				out.ended = true;
				break;
			}
			out.blocks.push_back(block);
			if (block.channelCount > 0)
				out.samples.insert(out.samples.end(), block.samples[0], block.samples[0] + block.sampleCount);
		}
		return out;
	}
};

//! Consecutive runs of equal values: (value, length).
std::vector<std::pair<float, std::size_t>> runs(const std::vector<float>& samples)
{
	std::vector<std::pair<float, std::size_t>> out;
	for (float v : samples)
	{
		if (!out.empty() && out.back().first == v)
			++out.back().second;
		else
			out.emplace_back(v, 1);
	}
	return out;
}

TEST_F(GrainTest, PlayGrainGainAndPitch)
{
	const Guid sound = constantSound(8000);
	// Minimum equals maximum in each case, so the draw has one possible result. Samples are scaled
	// by 1 + gain: -1 silences, 0.5 gives 1.5. Pitch leaves the samples and their number alone and
	// scales the block's rate, 44100 * 0.5 = 22050. In the last case gain 3 becomes 1, a factor of
	// 2, and pitch 4 becomes 1.5, a rate of 66150.
	const struct { float gain[2]; float pitch[2]; float value; uint32_t rate; } cases[] = {
		{ { 0.0f, 0.0f }, { 1.0f, 1.0f }, s16(8000), 44100 },
		{ { -1.0f, -1.0f }, { 1.0f, 1.0f }, 0.0f, 44100 },
		{ { 0.5f, 0.5f }, { 1.0f, 1.0f }, s16(8000) * 1.5f, 44100 },
		{ { 0.0f, 0.0f }, { 0.5f, 0.5f }, s16(8000), 22050 },
		// Drawn values are clamped: gain to [-1, 1], pitch to [0.5, 1.5].
		{ { 3.0f, 3.0f }, { 4.0f, 4.0f }, s16(8000) * 2.0f, 66150 },
	};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "gain " << c.gain[0] << " pitch " << c.pitch[0]);
		Ref<PlayGrain> grain = play(sound, c.gain[0], c.gain[1], c.pitch[0], c.pitch[1]);
		Ref<ISoundCursor> cursor = grain->createCursor();
		ASSERT_TRUE(cursor);
		EXPECT_EQ(grain->getActiveGrain(cursor), grain.ptr());
		const Played played = playGrain(grain, cursor);
		EXPECT_TRUE(played.ended);
		ASSERT_EQ(played.samples.size(), 1000u);
		for (const SampleBlock& block : played.blocks)
			EXPECT_EQ(block.sampleRate, c.rate);
		for (float v : played.samples)
			ASSERT_EQ(v, c.value);
	}
}

TEST_F(GrainTest, RepeatPlaysThreeTimesWithNewDraws)
{
	// Each pass draws gain, then pitch, from the grain's generator seeded with 5489.
	Ref<PlayGrain> inner = play(constantSound(10000), -0.5f, 0.5f);
	Ref<RepeatGrain> repeat = new RepeatGrain(3, inner);
	Ref<ISoundCursor> cursor = repeat->createCursor();
	ASSERT_TRUE(cursor);
	EXPECT_EQ(repeat->getActiveGrain(cursor), inner.ptr());
	const Played played = playGrain(repeat, cursor);
	EXPECT_TRUE(played.ended);
	ASSERT_EQ(played.samples.size(), 3000u);

	Random reference(5489);
	for (int pass = 0; pass < 3; ++pass)
	{
		const float u = float(double(reference.next()) / 4294967295.0);
		// The pitch draw is thrown away but has to be made. Pitch is fixed at 1 here, yet the
		// grain still uses up a number for it; without this line the gains expected for later
		// passes would be wrong.
		reference.next();
		// The factor lies between 0.5 and 1.5: u = 0.25 gives gain -0.25 and factor 0.75.
		const float expected = s16(10000) * (1.0f + (-0.5f + 1.0f * u));
		for (int i = 0; i < 1000; ++i)
			ASSERT_FLOAT_EQ(played.samples[pass * 1000 + i], expected) << "pass " << pass;
	}
	EXPECT_NE(played.samples[0], played.samples[1000]);
}

TEST_F(GrainTest, RepeatWithoutCountIsEndless)
{
	// A block stops at the end of a pass: a request of 512 brings back 256 samples, so 200
	// requests are 200 passes.
	Ref<RepeatGrain> repeat = new RepeatGrain(0, play(constantSound(100, 256)));
	Ref<ISoundCursor> cursor = repeat->createCursor();
	const Played played = playGrain(repeat, cursor, 200);
	EXPECT_FALSE(played.ended);
	EXPECT_EQ(played.samples.size(), 200u * 256u);

	// Without a grain it cannot play; it binds all the same.
	Ref<RepeatGrain> empty = new RepeatGrain(3, nullptr);
	EXPECT_TRUE(empty->bind(m_assets.resourceManager));
	EXPECT_FALSE(empty->createCursor());
}

TEST_F(GrainTest, RandomGrainWithHumanize)
{
	Ref<PlayGrain> a = play(constantSound(1000)), b = play(constantSound(2000));
	RefArray<IGrain> two;
	two.push_back(a);
	two.push_back(b);
	// The flag forbids the same choice twice running, so two grains must alternate strictly. Each
	// turn makes a new cursor, so the previous choice has to be remembered outside the cursor.
	Ref<RandomGrain> alternate = new RandomGrain(two, true);
	const IGrain* last = nullptr;
	for (int i = 0; i < 30; ++i)
	{
		Ref<ISoundCursor> cursor = alternate->createCursor();
		ASSERT_TRUE(cursor);
		const IGrain* chosen = alternate->getActiveGrain(cursor);
		EXPECT_TRUE(chosen == a.ptr() || chosen == b.ptr());
		EXPECT_NE(chosen, last);
		last = chosen;
		// The chosen grain is what plays.
		SampleBlock block;
		block.sampleCount = 4;
		ASSERT_TRUE(alternate->getBlock(&m_mixer, cursor, block));
		EXPECT_EQ(block.samples[0][0], chosen == a.ptr() ? s16(1000) : s16(2000));
	}

	RefArray<IGrain> one;
	one.push_back(a);
	// With one grain there is nothing else to choose, so the rule gives way and the grain repeats.
	Ref<RandomGrain> single = new RandomGrain(one, true);
	for (int i = 0; i < 5; ++i)
	{
		Ref<ISoundCursor> cursor = single->createCursor();
		ASSERT_TRUE(cursor);
		EXPECT_EQ(single->getActiveGrain(cursor), a.ptr());
	}
	EXPECT_FALSE(Ref<RandomGrain>(new RandomGrain())->createCursor());
}

TEST_F(GrainTest, SequencePassesOverMissingSounds)
{
	// A play grain whose asset does not exist gives no cursor and is skipped at once.
	korvane::test::LogCapture errors;
	Ref<PlayGrain> missing = play(Guid(L"{0BADF00D-0000-0000-0000-000000000001}"));
	EXPECT_FALSE(missing->createCursor());
	EXPECT_EQ(errors.lines().size(), 1u);
	RefArray<IGrain> grains;
	grains.push_back(missing);
	grains.push_back(play(constantSound(3000, 600)));
	grains.push_back(missing);
	grains.push_back(play(constantSound(-3000, 400)));
	// Missing grains stand first and in the middle, so both the start and the step to the next
	// grain have to skip. Silence in their place would show as a further run.
	Ref<SequenceGrain> sequence = new SequenceGrain(grains);
	Ref<ISoundCursor> cursor = sequence->createCursor();
	ASSERT_TRUE(cursor);
	const Played played = playGrain(sequence, cursor);
	EXPECT_TRUE(played.ended);
	EXPECT_EQ(runs(played.samples), (std::vector<std::pair<float, std::size_t>>{ { s16(3000), 600 }, { s16(-3000), 400 } }));

	// A bank must be able to start: no cursor when its first grain has none.
	EXPECT_FALSE(Ref<BankBuffer>(new BankBuffer(grains))->createCursor());
	EXPECT_FALSE(Ref<BankBuffer>(new BankBuffer(RefArray<IGrain>()))->createCursor());
}

TEST_F(GrainTest, MuteGrainLastsItsDurationInRealTime)
{
	Ref<MuteGrain> mute = new MuteGrain(0.02);
	const auto start = std::chrono::steady_clock::now();
	Ref<ISoundCursor> cursor = mute->createCursor();
	uint32_t empty = 0;
	for (;;)
	{
		SampleBlock block;
		block.sampleCount = 512;
		if (!mute->getBlock(&m_mixer, cursor, block))
			break;
		// Silence has neither channels nor rate, so its length cannot be counted in samples and is
		// measured by the clock. The loop polls without sleeping until the grain ends.
		EXPECT_EQ(block.channelCount, 0u);
		EXPECT_EQ(block.sampleRate, 0u);
		++empty;
		ASSERT_LT(std::chrono::steady_clock::now() - start, HangCeiling) << "the mute grain does not end";
	}
	EXPECT_GT(empty, 0u);
	EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(GrainTest, BankPlaysItsOrderThroughTheSoundSystem)
{
	// Stored and read back from the database: a sequence of A, B repeated three times, a random
	// choice of C, a mute grain and D; then a second top-level grain E.
	const int16_t values[] = { 3000, 6000, 9000, 12000, 15000 };
	Guid sounds[5];
	// With B played three times the bank makes 7 * 512 = 3584 samples, which is 14 driver blocks
	// of 256.
	for (int i = 0; i < 5; ++i)
		sounds[i] = constantSound(values[i], 512);
	// Nothing binds these grains by hand, so that has to happen when the bank is loaded as a
	// sound.
	RefArray<IGrain> randomChoice;
	randomChoice.push_back(new PlayGrain(resource::ResourceRef<Sound>(sounds[2]), RefArray<IFilter>(), 0.0f, 0.0f, 1.0f, 1.0f));
	RefArray<IGrain> steps;
	steps.push_back(new PlayGrain(resource::ResourceRef<Sound>(sounds[0]), RefArray<IFilter>(), 0.0f, 0.0f, 1.0f, 1.0f));
	steps.push_back(new RepeatGrain(3, new PlayGrain(resource::ResourceRef<Sound>(sounds[1]), RefArray<IFilter>(), 0.0f, 0.0f, 1.0f, 1.0f)));
	steps.push_back(new RandomGrain(randomChoice, true));
	steps.push_back(new MuteGrain(0.0));
	steps.push_back(new PlayGrain(resource::ResourceRef<Sound>(sounds[3]), RefArray<IFilter>(), 0.0f, 0.0f, 1.0f, 1.0f));
	RefArray<IGrain> top;
	top.push_back(new SequenceGrain(steps));
	top.push_back(new PlayGrain(resource::ResourceRef<Sound>(sounds[4]), RefArray<IFilter>(), 0.0f, 0.0f, 1.0f, 1.0f));
	const Guid bank = m_assets.add(L"/bank", new BankResource(top), nullptr);

	resource::ResourceRef<Sound> bankSound(bank);
	ASSERT_TRUE(m_assets.resourceManager->bind(bankSound));
	ASSERT_TRUE(bankSound.get());
	EXPECT_TRUE(checkedCast<BankBuffer>(bankSound.get()->getBuffer()));

	Ref<CaptureDriver> driver = new CaptureDriver();
	driver->setAllowance(1);
	Ref<SoundSystem> system = new SoundSystem(driver);
	SoundSystemCreateDesc desc;
	desc.channels = 2;
	desc.driverDesc.sampleRate = 44100;
	desc.driverDesc.bitsPerSample = 16;
	desc.driverDesc.hwChannels = 2;
	desc.driverDesc.blockSamples = 256;
	desc.driverDesc.queuedBlocks = 3;
	korvane::test::LogCapture warnings(log::warning);
	ASSERT_TRUE(system->create(desc));
	Ref<SoundChannel> channel = system->play(bankSound.get(), 0, false);
	ASSERT_TRUE(channel);
	driver->setAllowance(64);
	ASSERT_TRUE(driver->waitFor(64));
	system->destroy();

	std::vector<float> heard;
	// Zeros are silence around the sounds, whose amount is not fixed. None of the five values is
	// zero, so dropping zeros loses no sound.
	for (float v : driver->channel(0))
		if (v != 0.0f)
			heard.push_back(v);
	std::vector<std::pair<float, std::size_t>> expected = {
		{ s16(values[0]), 512 }, { s16(values[1]), 3 * 512 }, { s16(values[2]), 512 }, { s16(values[3]), 512 }, { s16(values[4]), 512 },
	};
	// The three passes of B share one value and merge into a single run of 1536 samples.
	const auto got = runs(heard);
	ASSERT_EQ(got.size(), expected.size());
	for (std::size_t i = 0; i < got.size(); ++i)
	{
		EXPECT_NEAR(got[i].first, expected[i].first, 1e-6f) << "sound " << i;
		EXPECT_EQ(got[i].second, expected[i].second) << "sound " << i;
	}
	EXPECT_FALSE(channel->isPlaying());
}

TEST_F(GrainTest, BankFailsWhenAGrainCannotBind)
{
	RefArray<IGrain> top;
	top.push_back(play(constantSound(1)));
	// play has already bound this grain, yet creating the sound without a manager must still fail,
	// as the bank binds its grains itself. The failure leaves the resource usable: the second call
	// on it succeeds.
	Ref<BankResource> bank = new BankResource(top);
	// Play grains bind through the resource manager; without one they cannot.
	EXPECT_FALSE(bank->createSound(nullptr, nullptr));
	EXPECT_TRUE(bank->createSound(m_assets.resourceManager, nullptr));
}

}
