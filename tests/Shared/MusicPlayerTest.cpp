#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <thread>
#include "Core/Settings/Settings.h"
#include "Framework/Environment.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"
#include "Shared/Music/MusicPlayer.h"
#include "Sound/LowPassFilter.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SoundTestObjects.h"
#include "PlayerTestSupport.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{
namespace
{

using sound::test::GeneratedBuffer;

const float c_step = 1.0f / 60.0f;
constexpr uint32_t c_queuedBlocks = 3;

//! A generated buffer that counts the cursors made on it: each play of its sound makes one.
class CountingBuffer : public GeneratedBuffer
{
public:
	using GeneratedBuffer::GeneratedBuffer;

	Ref<sound::ISoundCursor> createCursor() override
	{
		++cursors;
		return GeneratedBuffer::createCursor();
	}

	std::atomic<int32_t> cursors{ 0 };
};

//! Makes sounds by GUID from the makers it was given; every create makes a new object.
class SoundMakerFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &sound::Sound::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }
	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = makers.find(guid);
		return it != makers.end() ? it->second() : nullptr;
	}

	std::map<Guid, std::function<Ref<sound::Sound>()>> makers;
};

// Endless: the capturing driver takes blocks as fast as they are mixed, so a sound of fixed length would soon end.
Ref<sound::Sound> constantSound(float value)
{
	return sound::test::makeConstantSound(44100, 1, GeneratedBuffer::Endless, value);
}

//! Full scale at the highest frequency there is: a one-pole low-pass at 800 Hz leaves almost nothing of it.
Ref<sound::Sound> nyquistSound(float amplitude)
{
	return sound::test::makeSound(44100, 1, GeneratedBuffer::Endless, [amplitude](uint32_t, uint64_t i) { return (i % 2) ? -amplitude : amplitude; });
}

/*! A sound system of eight channels over a capturing driver, a resource manager whose sounds are
 * made by GUID, and an environment over both.
 */
class MusicPlayerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		driver = new sound::test::CaptureDriver();
		soundSystem = new sound::SoundSystem(driver);
		sound::SoundSystemCreateDesc desc = testSoundDesc(8);
		desc.driverDesc.queuedBlocks = c_queuedBlocks;
		ASSERT_TRUE(soundSystem->create(desc));
		resourceManager->addFactory(factory);
		environment = new palisar::Environment(new Settings(), nullptr, new TestAudioServer(soundSystem, nullptr), nullptr, nullptr,
			nullptr, nullptr, new TestResourceServer(resourceManager), nullptr, nullptr);
	}

	void TearDown() override
	{
		player = nullptr;
		soundSystem->destroy();
		resourceManager->removeAllFactories();
	}

	//! A sound asset of that GUID number, always the same object.
	resource::ResourceRef<sound::Sound> asset(uint32_t number, Ref<sound::Sound> sound)
	{
		factory->makers[guidOf(number)] = [sound] { return sound; };
		return resource::ResourceRef<sound::Sound>(guidOf(number));
	}

	MusicResource pair(uint32_t first, Ref<sound::Sound> firstSound, uint32_t second, Ref<sound::Sound> secondSound)
	{
		return MusicResource(asset(first, firstSound), asset(second, secondSound));
	}

	void run(float seconds)
	{
		for (float t = 0.0f; t < seconds - 1e-4f; t += c_step)
			player->update(c_step);
	}

	/*! The loudest output sample over blocks mixed after everything set so far: the blocks queued
	 * or being mixed when this is called pass first and are not looked at.
	 */
	float loudestHeard()
	{
		const uint64_t now = driver->count();
		EXPECT_TRUE(driver->waitFor(now + c_queuedBlocks + 2));
		driver->clearKept();
		const uint64_t from = driver->count();
		EXPECT_TRUE(driver->waitFor(from + 8));
		float loudest = 0.0f;
		for (const auto& block : driver->blocks())
			for (const auto& samples : block.samples)
				for (float sample : samples)
					loudest = std::max(loudest, std::fabs(sample));
		return loudest;
	}

	Ref<sound::test::CaptureDriver> driver;
	Ref<sound::SoundSystem> soundSystem;
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	Ref<SoundMakerFactory> factory = new SoundMakerFactory();
	Ref<palisar::Environment> environment;
	Ref<MusicPlayer> player;
};

}

TEST_F(MusicPlayerTest, TakesChannelsZeroToTwoAndPlaysMenuSoundsElsewhereAtTheEffectVolume)
{
	player = new MusicPlayer(environment);
	ASSERT_TRUE(player->getAmbientChannel() && player->getFirstChannel() && player->getSecondChannel());
	EXPECT_EQ(0u, player->getAmbientChannel()->getId());
	EXPECT_EQ(1u, player->getFirstChannel()->getId());
	EXPECT_EQ(2u, player->getSecondChannel()->getId());
	for (uint32_t id = 0; id < 8; ++id)
		EXPECT_EQ(id < 3, soundSystem->getChannel(id)->isExclusive()) << id;

	// A filter left on a channel by someone else is taken off; a volume above 1 plays at 1.
	soundSystem->getChannel(3)->setFilter(new sound::LowPassFilter(800.0f));
	player->setSoundFxVolume(1.5f);
	Ref<sound::SoundChannel> channel = player->playMenuSound(constantSound(0.1f));
	ASSERT_TRUE(channel);
	EXPECT_EQ(3u, channel->getId());
	EXPECT_EQ(nullptr, channel->getFilter());
	EXPECT_EQ(1.0f, channel->getVolume());
	player->setSoundFxVolume(0.25f);
	Ref<sound::SoundChannel> second = player->playMenuSound(constantSound(0.1f));
	ASSERT_TRUE(second);
	EXPECT_EQ(4u, second->getId());
	EXPECT_EQ(0.25f, second->getVolume());

	// Five more menu sounds fill channels 5 to 7 and then find nothing; the music's channels stay free.
	int32_t played = 0;
	for (int32_t i = 0; i < 5; ++i)
		played += player->playMenuSound(constantSound(0.1f)) ? 1 : 0;
	EXPECT_EQ(3, played);
	for (uint32_t id = 0; id < 3; ++id)
		EXPECT_FALSE(soundSystem->getChannel(id)->isPlaying()) << id;
	EXPECT_EQ(nullptr, player->playMenuSound(nullptr));

	// The last holder letting go stops every channel.
	player = nullptr;
	for (uint32_t id = 0; id < 8; ++id)
		EXPECT_FALSE(soundSystem->getChannel(id)->isPlaying()) << id;
}

TEST_F(MusicPlayerTest, TheCrossfadeWeighsTheTwoTracksAsHeard)
{
	player = new MusicPlayer(environment);
	Ref<sound::Sound> begin = constantSound(0.4f);
	Ref<sound::Sound> menu = constantSound(0.1f);
	player->setTracks(pair(1, begin, 2, menu));
	player->setCrossfadeWeight(1.0f, 0.0f);
	player->update(c_step);
	EXPECT_EQ(begin, player->getFirstChannel()->getSound());
	EXPECT_EQ(menu, player->getSecondChannel()->getSound());
	EXPECT_EQ(1.0f, player->getFirstChannel()->getVolume());
	EXPECT_EQ(0.0f, player->getSecondChannel()->getVolume());
	const float onlyBegin = loudestHeard();
	ASSERT_GT(onlyBegin, 0.0f);

	// Two seconds towards the menu tune: half way after one, only the menu tune after two.
	player->setCrossfadeWeight(0.0f, 2.0f);
	run(1.0f);
	EXPECT_NEAR(0.5f, player->getCrossfade().value(), 1e-4f);
	EXPECT_NEAR(0.5f, player->getFirstChannel()->getVolume(), 1e-4f);
	EXPECT_NEAR(0.5f, player->getSecondChannel()->getVolume(), 1e-4f);
	EXPECT_NEAR(0.25f / 0.4f, loudestHeard() / onlyBegin, 0.01f);
	// A step more than the rest: steps of 1/60 leave a rounding residue of the fade.
	run(1.0f + c_step);
	EXPECT_EQ(0.0f, player->getFirstChannel()->getVolume());
	EXPECT_EQ(1.0f, player->getSecondChannel()->getVolume());
	EXPECT_NEAR(0.1f / 0.4f, loudestHeard() / onlyBegin, 0.01f);

	// A crossfade started during another starts from the old target, not from what is heard.
	player->setCrossfadeWeight(1.0f, 1.0f);
	run(0.5f);
	player->setCrossfadeWeight(0.0f, 1.0f);
	EXPECT_EQ(1.0f, player->getCrossfade().current);
	EXPECT_EQ(0.0f, player->getCrossfade().target);
	player->update(0.0f);
	EXPECT_NEAR(1.0f, player->getFirstChannel()->getVolume(), 1e-6f);
	// The same target again starts nothing.
	run(0.5f);
	player->setCrossfadeWeight(0.0f, 1.0f);
	EXPECT_NEAR(0.5f, player->getCrossfade().timer, 1e-4f);

	// Music volume and the master fade scale both; muted, both are silent and the tracks go on.
	player->setCrossfadeWeight(0.5f, 0.0f);
	player->setMusicVolume(0.8f);
	player->fadeMasterVolume(0.5f, 1.0f);
	run(0.5f);
	EXPECT_NEAR(0.75f, player->getMasterVolume().value(), 1e-4f);
	EXPECT_NEAR(0.8f * 0.5f * 0.75f, player->getFirstChannel()->getVolume(), 1e-4f);
	EXPECT_NEAR(0.8f * 0.5f * 0.75f, player->getSecondChannel()->getVolume(), 1e-4f);
	player->setMusicMuted(true);
	player->update(c_step);
	EXPECT_EQ(0.0f, player->getFirstChannel()->getVolume());
	EXPECT_EQ(0.0f, player->getSecondChannel()->getVolume());
	EXPECT_TRUE(player->getFirstChannel()->isPlaying());
	EXPECT_EQ(0.0f, loudestHeard());
}

TEST_F(MusicPlayerTest, MuffleFiltersMusicAndAmbienceUntilTheCutOffPassesTheLimit)
{
	player = new MusicPlayer(environment);
	player->setTracks(pair(1, nyquistSound(0.4f), 2, nyquistSound(0.4f)));
	player->setAmbientSound(asset(3, nyquistSound(0.4f)));
	// Only the first track is heard: two such sounds a sample apart would cancel.
	player->setAmbientVolume(0.0f);
	player->setCrossfadeWeight(1.0f, 0.0f);
	player->update(c_step);
	ASSERT_TRUE(player->getAmbientChannel()->isPlaying());
	for (sound::SoundChannel* channel : { player->getFirstChannel(), player->getSecondChannel(), player->getAmbientChannel() })
		EXPECT_EQ(nullptr, channel->getFilter());
	const float clear = loudestHeard();
	ASSERT_GT(clear, 0.3f);

	// Muffled over one second down to 800 Hz; half way the filters already sit on the channels.
	player->setMuffle(true);
	run(0.5f);
	EXPECT_NEAR(0.5f * (22600.0f + 800.0f), player->getCutOff().value(), 1.0f);
	run(0.5f + c_step);
	EXPECT_EQ(800.0f, player->getCutOff().value());
	for (sound::SoundChannel* channel : { player->getFirstChannel(), player->getSecondChannel(), player->getAmbientChannel() })
	{
		auto* filter = dynamic_cast<sound::LowPassFilter*>(channel->getFilter());
		ASSERT_TRUE(filter) << channel->getId();
		EXPECT_EQ(800.0f, filter->getCutOff());
	}
	const float muffled = loudestHeard();
	EXPECT_LT(muffled, clear * 0.1f);

	// Back towards 22600 Hz: just below 22500 the filters stay; at 22500 and above they go.
	player->setMuffle(false);
	run(59.0f / 60.0f);
	const float nearlyClear = player->getCutOff().value();
	EXPECT_LT(nearlyClear, MusicPlayer::FilterLimit);
	auto* filter = dynamic_cast<sound::LowPassFilter*>(player->getFirstChannel()->getFilter());
	ASSERT_TRUE(filter);
	EXPECT_EQ(nearlyClear, filter->getCutOff());
	player->update(2.0f * c_step);
	EXPECT_EQ(MusicPlayer::ClearCutOff, player->getCutOff().value());
	for (sound::SoundChannel* channel : { player->getFirstChannel(), player->getSecondChannel(), player->getAmbientChannel() })
		EXPECT_EQ(nullptr, channel->getFilter());
	EXPECT_NEAR(clear, loudestHeard(), clear * 0.01f);
}

TEST_F(MusicPlayerTest, WhenOneTrackEndsBothRestartTogether)
{
	// Held, the mixer stops a few blocks ahead, so nothing ends until the driver is let go.
	driver->setAllowance(0);
	player = new MusicPlayer(environment);
	Ref<CountingBuffer> shortBuffer = new CountingBuffer(44100, 1, 2048, [](uint32_t, uint64_t) { return 0.2f; });
	Ref<CountingBuffer> endlessBuffer = new CountingBuffer(44100, 1, GeneratedBuffer::Endless, [](uint32_t, uint64_t) { return 0.2f; });
	player->setTracks(pair(1, new sound::Sound(shortBuffer), 2, new sound::Sound(endlessBuffer)));
	player->update(c_step);
	EXPECT_EQ(1, shortBuffer->cursors.load());
	EXPECT_EQ(1, endlessBuffer->cursors.load());
	player->update(c_step);
	EXPECT_EQ(1, shortBuffer->cursors.load());
	EXPECT_EQ(1, endlessBuffer->cursors.load());

	driver->setAllowance(std::numeric_limits<uint64_t>::max());
	ASSERT_TRUE(shortBuffer->waitEnded());
	// The mixer lets go of the ended sound right after it asked past its end.
	const auto deadline = std::chrono::steady_clock::now() + sound::test::HangCeiling;
	while (player->getFirstChannel()->isPlaying() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::yield();
	ASSERT_FALSE(player->getFirstChannel()->isPlaying());
	EXPECT_TRUE(player->getSecondChannel()->isPlaying());
	player->update(c_step);
	EXPECT_EQ(2, shortBuffer->cursors.load());
	EXPECT_EQ(2, endlessBuffer->cursors.load());
}

TEST_F(MusicPlayerTest, OnlyAPairWithBothTracksNewReplacesTheOneThatPlays)
{
	player = new MusicPlayer(environment);
	Ref<sound::Sound> a = constantSound(0.1f);
	Ref<sound::Sound> b = constantSound(0.1f);
	Ref<sound::Sound> c = constantSound(0.1f);
	Ref<sound::Sound> d = constantSound(0.1f);
	player->setTracks(pair(1, a, 2, b));
	player->update(c_step);
	EXPECT_EQ(b, player->getSecondChannel()->getSound());

	// Sharing the first track: the pair playing stays, and goes on playing.
	player->setTracks(pair(1, a, 3, c));
	EXPECT_EQ(guidOf(2), player->getTracks().second.getGuid());
	EXPECT_TRUE(player->getFirstChannel()->isPlaying());
	player->update(c_step);
	EXPECT_EQ(b, player->getSecondChannel()->getSound());

	// Sharing the second, likewise.
	player->setTracks(pair(4, d, 2, b));
	EXPECT_EQ(guidOf(1), player->getTracks().first.getGuid());

	// Both new: both channels stop at once and the new pair starts with the next update.
	player->setTracks(pair(3, c, 4, d));
	EXPECT_FALSE(player->getFirstChannel()->isPlaying());
	EXPECT_FALSE(player->getSecondChannel()->isPlaying());
	player->update(c_step);
	EXPECT_EQ(c, player->getFirstChannel()->getSound());
	EXPECT_EQ(d, player->getSecondChannel()->getSound());
}

TEST_F(MusicPlayerTest, AmbienceFollowsItsVolumeAndTheMasterFadeAndWaitsForACurrentSound)
{
	player = new MusicPlayer(environment);
	factory->makers[guidOf(7)] = [] { return constantSound(0.3f); };
	resource::ResourceRef<sound::Sound> ambience(guidOf(7));
	player->setAmbientSound(ambience);
	player->setAmbientVolume(0.5f);
	player->update(c_step);
	ASSERT_TRUE(player->getAmbientChannel()->isPlaying());
	EXPECT_EQ(0.5f, player->getAmbientChannel()->getVolume());
	EXPECT_EQ(MusicPlayer::MusicPriority, player->getAmbientChannel()->getPriority());

	// No tracks: the music channels stay idle.
	EXPECT_FALSE(player->getFirstChannel()->isPlaying());

	// The master fade to 0.2 over a second is at 0.6 half way; a time that is not a number jumps.
	player->fadeMasterVolume(0.2f, 1.0f);
	run(0.5f);
	EXPECT_NEAR(0.5f * 0.6f, player->getAmbientChannel()->getVolume(), 1e-4f);
	player->fadeMasterVolume(1.0f, std::numeric_limits<float>::quiet_NaN());
	player->update(c_step);
	EXPECT_EQ(0.5f, player->getAmbientChannel()->getVolume());
	player->setAmbientVolume(std::numeric_limits<float>::quiet_NaN());
	player->update(c_step);
	EXPECT_EQ(0.0f, player->getAmbientChannel()->getVolume());
	player->setAmbientVolume(3.0f);
	player->update(c_step);
	EXPECT_EQ(1.0f, player->getAmbientChannel()->getVolume());

	// The asset reloaded: the handle holds a newer object than the player took, so nothing is
	// started in place of the stopped ambience.
	player->getAmbientChannel()->stop();
	resourceManager->reload(guidOf(7), true);
	player->update(c_step);
	EXPECT_FALSE(player->getAmbientChannel()->isPlaying());

	// Setting it again takes the new object.
	player->setAmbientSound(ambience);
	player->update(c_step);
	EXPECT_TRUE(player->getAmbientChannel()->isPlaying());
}

TEST_F(MusicPlayerTest, WithoutASoundSystemNothingIsTakenOrPlayed)
{
	Ref<palisar::Environment> silent = new palisar::Environment(new Settings(), nullptr, new TestAudioServer(nullptr, nullptr), nullptr,
		nullptr, nullptr, nullptr, new TestResourceServer(resourceManager), nullptr, nullptr);
	player = new MusicPlayer(silent);
	EXPECT_EQ(nullptr, player->getFirstChannel());
	EXPECT_EQ(nullptr, player->getSecondChannel());
	EXPECT_EQ(nullptr, player->getAmbientChannel());
	player->setTracks(pair(1, constantSound(0.1f), 2, constantSound(0.1f)));
	player->setAmbientSound(asset(3, constantSound(0.1f)));
	player->setMuffle(true);
	player->update(2.0f);
	EXPECT_NE(guidOf(1), player->getTracks().first.getGuid());
	// Without a sound system not even the fades move.
	EXPECT_EQ(MusicPlayer::ClearCutOff, player->getCutOff().value());
	EXPECT_EQ(nullptr, player->playMenuSound(constantSound(0.1f)));
	for (uint32_t id = 0; id < 8; ++id)
	{
		EXPECT_FALSE(soundSystem->getChannel(id)->isPlaying()) << id;
		EXPECT_FALSE(soundSystem->getChannel(id)->isExclusive()) << id;
	}
}

}
