#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include "Core/Settings/Settings.h"
#include "Framework/Environment.h"
#include "Physics/Body.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/DynamicBody.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Resource/ResourceManager.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/GameEntityResources.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/GameTypes.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Player/PlayerEntityData.h"
#include "Shared/Sound/Fade.h"
#include "Shared/Sound/SoundEntity.h"
#include "Shared/Sound/SoundEntityData.h"
#include "Shared/Sound/SoundGroup.h"
#include "Shared/Sound/SurfaceSoundSet.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundSystem.h"
#include "Sound/SoundTestObjects.h"
#include "Sound/SurroundEnvironment.h"
#include "Sound/SurroundFilter.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntity.h"
#include "Common/RoundTrip.h"
#include "PlayerTestSupport.h"
#include "Shared/SharedTestSupport.h"

namespace game::test
{
namespace
{

const float c_step = 1.0f / 60.0f;

Ref<sound::Sound> longSound(float value)
{
	return sound::test::makeConstantSound(44100, 1, 44100 * 60, value);
}

/*! A sound system of `channels` channels over a capturing driver, a surround environment, a
 * physics world for blocks under the ball, a save game with its sound-effects volume, and a game
 * context over all of them.
 */
class SoundFixture : public ::testing::Test
{
protected:
	void SetUp() override { makeContext(8); }

	void makeContext(uint32_t channels)
	{
		tearDownSound();
		driver = new sound::test::CaptureDriver();
		// A held driver takes no block until released, so the blocks it keeps are those mixed afterwards.
		if (holdDriver)
			driver->setAllowance(0);
		soundSystem = new sound::SoundSystem(driver);
		sound::SoundSystemCreateDesc desc = testSoundDesc(channels);
		ASSERT_TRUE(soundSystem->create(desc));
		surround = new sound::SurroundEnvironment(10.0f, 1.0f, false);
		physicsManager = new physics::PhysicsManagerBullet();
		ASSERT_TRUE(physicsManager->create(c_step));

		description = makeDescription({ 1 });
		saveGame = description->createSaveGame();
		saveGame->m_soundFxVolume = 0.8f;
		Ref<GameEnvironment> gameEnvironment = new GameEnvironment(description, new DynamicGameData(saveGame, description), nullptr);
		environment = new palisar::Environment(new Settings(), nullptr, new TestAudioServer(soundSystem, surround), nullptr, nullptr,
			new TestPhysicsServer(physicsManager), nullptr, new TestResourceServer(resourceManager), nullptr, nullptr);
		context = new GameContext(environment, gameEnvironment, nullptr, nullptr, nullptr, nullptr, Guid(), {});
	}

	void TearDown() override { tearDownSound(); }

	void tearDownSound()
	{
		if (context)
			context->destroy();
		context = nullptr;
		if (soundSystem)
			soundSystem->destroy();
	}

	Ref<world::NullEntity> listenerAt(const Vector4& at)
	{
		return new world::NullEntity(Transform(at, Quaternion::identity()));
	}

	bool holdDriver = false;
	Ref<sound::test::CaptureDriver> driver;
	Ref<sound::SoundSystem> soundSystem;
	Ref<sound::SurroundEnvironment> surround;
	Ref<physics::PhysicsManagerBullet> physicsManager;
	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	Ref<StaticGameInfo> description;
	Ref<SaveGameData> saveGame;
	Ref<palisar::Environment> environment;
	Ref<GameContext> context;
};

}

TEST(FadeTest, FadesRunLinearlyAndJumpWhenShort)
{
	Fade fade;
	EXPECT_EQ(0.0f, fade.value());
	fade.fadeTo(0.0000005f, 0.7f);
	EXPECT_EQ(0.7f, fade.current);
	EXPECT_EQ(0.7f, fade.value());

	// A second from 0.7 to 0.2: a quarter of the way after a quarter of a second.
	fade.fadeTo(1.0f, 0.2f);
	EXPECT_EQ(0.7f, fade.current);
	fade.step(0.25f);
	EXPECT_FLOAT_EQ(0.575f, fade.value());
	// The same target again changes nothing.
	fade.fadeTo(1.0f, 0.2f);
	EXPECT_FLOAT_EQ(0.75f, fade.timer);
	fade.step(1.0f);
	EXPECT_EQ(0.2f, fade.value());
	EXPECT_EQ(0.0f, fade.timer);

	// Fading out takes half a second; a second fade out does not restart it.
	fade.fadeOut();
	EXPECT_EQ(0.5f, fade.duration);
	fade.step(0.25f);
	fade.fadeOut();
	EXPECT_FLOAT_EQ(0.1f, fade.value());
	fade.step(0.25f);
	EXPECT_EQ(0.0f, fade.value());
}

TEST_F(SoundFixture, AGroupPlaysFromTheNearestEmitterOnItsReservedChannel)
{
	Ref<sound::Sound> hum = longSound(0.5f);
	Ref<SoundGroup> group = new SoundGroup(hum, context->takeSoundChannelIndex(), 10.0f);
	EXPECT_EQ(5, group->getChannelIndex());
	group->addEmitter(Transform(Vector4(0.0f, 0.0f, 4.0f, 0.0f), Quaternion::identity()), false);
	group->addEmitter(Transform(Vector4(0.0f, 0.0f, 1.0f, 0.0f), Quaternion::identity()), false);
	context->setGlobalTempVolume(1.0f, 0.0f, 0.5f);

	Ref<world::NullEntity> listener = listenerAt(Vector4(0.0f, 0.0f, -1.0f, 0.0f));
	group->update(c_step, context, listener, false);
	sound::SoundChannel* channel = group->getChannel();
	ASSERT_TRUE(channel);
	EXPECT_EQ(5u, channel->getId());
	EXPECT_TRUE(channel->isExclusive());
	EXPECT_EQ(hum, channel->getSound());
	EXPECT_EQ(1u, group->getNearestEmitter());
	auto* filter = dynamic_cast<sound::SurroundFilter*>(channel->getFilter());
	ASSERT_TRUE(filter);
	EXPECT_EQ(Vector4(0.0f, 0.0f, 1.0f, 1.0f), filter->getSpeakerPosition());

	// Fading in over the context's fade time, scaled by the saved volume 0.8.
	EXPECT_NEAR(c_step / 0.5f * 0.8f, channel->getVolume(), 1e-6f);
	for (int32_t i = 0; i < 40; ++i)
		group->update(c_step, context, listener, false);
	EXPECT_FLOAT_EQ(0.8f, channel->getVolume());
	// The automatic choice passes the reserved channel by.
	for (int32_t i = 0; i < 7; ++i)
	{
		Ref<sound::SoundChannel> other = soundSystem->play(longSound(0.1f), 1, false);
		EXPECT_TRUE(!other || other->getId() != 5u);
	}
	EXPECT_EQ(hum, channel->getSound());

	// The listener moving on picks the other emitter.
	listener->setTransform(Transform(Vector4(0.0f, 0.0f, 6.0f, 0.0f), Quaternion::identity()));
	group->update(c_step, context, listener, false);
	EXPECT_EQ(0u, group->getNearestEmitter());
	EXPECT_EQ(Vector4(0.0f, 0.0f, 4.0f, 1.0f), filter->getSpeakerPosition());

	// Muted, the group is silent half a second later; unmuted it comes back over the fade time.
	for (int32_t i = 0; i < 30; ++i)
		group->update(c_step, context, listener, true);
	EXPECT_FLOAT_EQ(0.0f, channel->getVolume());
	group->update(c_step, context, listener, false);
	EXPECT_NEAR(c_step / 0.5f * 0.8f, channel->getVolume(), 1e-6f);

	// Too far from every emitter fades out too.
	listener->setTransform(Transform(Vector4(0.0f, 0.0f, 40.0f, 0.0f), Quaternion::identity()));
	for (int32_t i = 0; i < 31; ++i)
		group->update(c_step, context, listener, false);
	EXPECT_FLOAT_EQ(0.0f, channel->getVolume());

	// The last emitter gone, the channel stops and is let go.
	group->removeEmitter(Vector4(0.0f, 0.0f, 4.0f, 1.0f));
	EXPECT_EQ(1u, group->getEmitterCount());
	EXPECT_TRUE(group->getChannel());
	group->removeEmitter(Vector4(0.0f, 0.0f, 1.0005f, 1.0f));
	EXPECT_EQ(0u, group->getEmitterCount());
	EXPECT_FALSE(group->getChannel());
	EXPECT_FALSE(channel->isPlaying());
}

TEST_F(SoundFixture, DirectionalEmittersAreHeardFromAbove)
{
	Ref<SoundGroup> group = new SoundGroup(longSound(0.5f), 6, 10.0f);
	const Quaternion upsideDown = Quaternion::fromAxisAngle(Vector4(1.0f, 0.0f, 0.0f, 0.0f), 3.14159265f);
	// The nearest emitter faces away from the listener; the next one is heard.
	group->addEmitter(Transform(Vector4(0.0f, 1.0f, 0.0f, 0.0f), upsideDown), true);
	group->addEmitter(Transform(Vector4(0.0f, 0.0f, 3.0f, 0.0f), Quaternion::identity()), true);
	Ref<world::NullEntity> listener = listenerAt(Vector4(0.0f, 2.0f, 0.0f, 0.0f));
	group->update(c_step, context, listener, false);
	EXPECT_EQ(1u, group->getNearestEmitter());
	EXPECT_GT(group->getChannel()->getVolume(), 0.0f);

	// Every emitter excluded: emitter 0 is taken and the group fades out.
	Ref<SoundGroup> excluded = new SoundGroup(longSound(0.5f), 7, 10.0f);
	excluded->addEmitter(Transform(Vector4(0.0f, 4.0f, 0.0f, 0.0f), Quaternion::identity()), true);
	excluded->addEmitter(Transform(Vector4(0.0f, 3.0f, 0.0f, 0.0f), Quaternion::identity()), true);
	excluded->update(c_step, context, listener, false);
	EXPECT_EQ(0u, excluded->getNearestEmitter());
	EXPECT_EQ(0.0f, excluded->getChannel()->getVolume());
}

TEST_F(SoundFixture, ChannelIndicesBeyondTheConfiguredChannelsStaySilent)
{
	makeContext(4);
	Ref<world::NullEntity> listener = listenerAt(Vector4::zero());
	Ref<SoundGroup> group = new SoundGroup(longSound(0.5f), context->takeSoundChannelIndex(), 10.0f);
	group->addEmitter(Transform::identity(), false);
	group->update(c_step, context, listener, false);
	EXPECT_FALSE(group->getChannel());
	Ref<SoundGroup> negative = new SoundGroup(longSound(0.5f), -3, 10.0f);
	negative->addEmitter(Transform::identity(), false);
	negative->update(c_step, context, listener, false);
	EXPECT_FALSE(negative->getChannel());

	SurfaceSoundSet set;
	set.add(L"Normal", longSound(0.5f), longSound(0.25f));
	set.setRequestedSurface(L"Normal");
	set.setPlaying(true);
	set.play(c_step, context, Transform::identity(), false);
	EXPECT_EQ(6, set.getChannelIndex());
	EXPECT_FALSE(set.getChannel());
	for (uint32_t i = 0; i < soundSystem->getChannelCount(); ++i)
		EXPECT_FALSE(soundSystem->getChannel(i)->isExclusive()) << i;
}

TEST_F(SoundFixture, ASoundEntityKeepsItsSoundPlaying)
{
	// Four blocks long: a sound that ends within the pass that starts it is never mixed in.
	Ref<sound::Sound> shortSound = sound::test::makeConstantSound(44100, 1, 1024, 0.5f);
	Ref<SoundEntity> entity = new SoundEntity(soundSystem, surround, resource::ResourceRef<sound::Sound>(shortSound.ptr()));
	entity->setTransform(Transform(Vector4(2.0f, 3.0f, 4.0f, 0.0f), Quaternion::fromAxisAngle(Vector4(0.0f, 1.0f, 0.0f, 0.0f), 1.0f)));
	Transform placed;
	ASSERT_TRUE(entity->getTransform(placed));
	EXPECT_EQ(Quaternion::identity(), placed.getRotation());
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 1.0f), entity->getBoundingBox().mn);
	EXPECT_EQ(Vector4(3.0f, 4.0f, 5.0f, 1.0f), entity->getBoundingBox().mx);

	// Whether any kept block of the output carries sound.
	auto heard = [&]() {
		for (uint32_t c = 0; c < 2; ++c)
		{
			const std::vector<float> samples = driver->channel(c);
			if (sound::test::firstAbove(samples) < samples.size())
				return true;
		}
		return false;
	};
	// Submitted blocks are the clock: true once the condition holds, false after `blocks` more.
	auto withinBlocks = [&](uint64_t blocks, const std::function<bool()>& condition) {
		const uint64_t from = driver->count();
		for (uint64_t count = from + 1; count <= from + blocks; ++count)
		{
			if (condition())
				return true;
			if (!driver->waitFor(count))
				return false;
		}
		return condition();
	};

	// The submit thread runs free: while this thread waits for the processor, it could fill what the
	// driver keeps with blocks mixed before the sound. It is held while the kept blocks are cleared and
	// the entity updated, so those kept come from there on.
	auto keepFromAnUpdate = [&](const world::EntityUpdate& update) {
		driver->setAllowance(driver->count());
		driver->clearKept();
		entity->update(&update);
		driver->setAllowance(std::numeric_limits<uint64_t>::max());
	};

	const world::EntityUpdate update(c_step);
	keepFromAnUpdate(update);
	Ref<sound::SoundChannel> first = entity->getChannel();
	ASSERT_TRUE(first);
	ASSERT_TRUE(entity->getFilter());
	EXPECT_EQ(Vector4(2.0f, 3.0f, 4.0f, 1.0f), entity->getFilter()->getSpeakerPosition());

	// The sound is heard and ends; once its blocks are out, the output is silent.
	ASSERT_TRUE(withinBlocks(256, [&]() { return !first->isPlaying(); }));
	ASSERT_TRUE(driver->waitFor(driver->count() + 8));
	EXPECT_TRUE(heard());
	driver->clearKept();
	ASSERT_TRUE(driver->waitFor(driver->count() + 4));
	ASSERT_FALSE(heard());

	// The next update plays it again: it reaches the output within a few blocks, where silence
	// all the way means the entity let it stop.
	keepFromAnUpdate(update);
	ASSERT_TRUE(entity->getChannel());
	EXPECT_TRUE(withinBlocks(256, heard)) << "the sound was not played again";

	entity->destroy();
	EXPECT_FALSE(entity->getChannel());

	// Without a sound system nothing plays.
	Ref<SoundEntity> mute = new SoundEntity(nullptr, surround, resource::ResourceRef<sound::Sound>(shortSound.ptr()));
	mute->update(&update);
	EXPECT_FALSE(mute->getChannel());
}

TEST_F(SoundFixture, TheSoundDescriptionRoundTripsAndPlaces)
{
	registerGameTypes();
	Ref<SoundEntityData> data = new SoundEntityData();
	data->m_sound = Guid(L"{51111111-2222-3333-4444-555555555555}");
	data->setTransform(Transform(Vector4(1.0f, 0.0f, -1.0f, 0.0f), Quaternion::identity()));
	for (bool xml : { false, true })
	{
		Ref<SoundEntityData> read = korvane::test::roundTrip<SoundEntityData>(data, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_EQ(data->m_sound.getGuid(), read->m_sound.getGuid());
		EXPECT_EQ(data->getTransform().getTranslation(), read->getTransform().getTranslation());
	}
	EXPECT_FALSE(data->createEntity(nullptr, soundSystem, surround));
	data->m_sound = resource::ResourceRef<sound::Sound>(longSound(0.5f).ptr());
	Ref<SoundEntity> entity = data->createEntity(resourceManager, soundSystem, surround);
	ASSERT_TRUE(entity);
	EXPECT_EQ(Vector4(0.0f, -1.0f, -2.0f, 1.0f), entity->getBoundingBox().mn);
}

namespace
{

//! Blocks of the three surfaces in a row along +Z, and a ball above them whose sounds are named as the game names them.
class RollingSoundTest : public SoundFixture
{
protected:
	void SetUp() override
	{
		// The driver holds the mixer until the rolling sound plays, so the blocks it keeps are the sound's.
		holdDriver = true;
		SoundFixture::SetUp();
		Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
		shape->setExtent(Vector4(0.5f, 0.125f, 0.5f, 0.0f));
		Ref<physics::StaticBodyDesc> blockDesc = new physics::StaticBodyDesc();
		blockDesc->setShape(shape);
		const int32_t kinds[] = { VoxaEntity::VeNormal, VoxaEntity::VeIceBlock, VoxaEntity::VeHiddenBlock, VoxaEntity::VeReversedHiddenBlock };
		for (int32_t i = 0; i < 4; ++i)
		{
			Ref<physics::Body> body = physicsManager->createBody(blockDesc);
			ASSERT_TRUE(body);
			body->setEnable(true);
			Ref<VoxaEntity> block = new VoxaEntity(resource::ResourceRef<script::IScriptContext>(), nullptr, body, nullptr, nullptr, false, 1.0f, kinds[i]);
			block->setTransform(Transform(Vector4(0.0f, 0.0f, float(i), 0.0f), Quaternion::identity()));
			blocks.push_back(block);
		}
		// Placed bodies are found by rays once the world has stepped.
		physicsManager->update();

		Ref<GameEntityResources> resources = new GameEntityResources();
		for (const wchar_t* name : { L"Ball_Roll", L"Ball_Roll_OnlyLoop", L"Ball_Roll_Ice", L"Ball_Roll_Ice_OnlyLoop", L"Ball_Roll_Glass_Loop" })
		{
			sounds[name] = longSound(0.5f);
			resources->m_sounds[name] = resource::ResourceRef<sound::Sound>(sounds[name].ptr());
		}
		Ref<world::EntityBuilder> builder = new world::EntityBuilder();
		builder->addFactory(new BoxMeshFactory());
		Ref<BoxMeshEntityData> character = new BoxMeshEntityData();
		character->size = 0.5f;
		Ref<PlayerEntityData> playerData = new PlayerEntityData();
		playerData->m_characterEntityData = character;
		playerData->setResources(resources);
		builder->begin(nullptr);
		player = checkedCast<PlayerEntity>(playerData->createEntity(builder, resourceManager, physicsManager));
		builder->end();
		ASSERT_TRUE(player);
		// Binding forgets references without an asset behind them; the table is filled again with the sounds themselves.
		for (const auto& named : sounds)
			resources->m_sounds[named.first] = resource::ResourceRef<sound::Sound>(named.second.ptr());
		context->setPlayer(player);
		context->createPlayer();
	}

	void TearDown() override
	{
		if (player)
			player->destroy();
		for (VoxaEntity* block : blocks)
			block->destroy();
		SoundFixture::TearDown();
	}

	//! The ball resting on block i, and one rolling-sound step.
	void rollOver(int32_t i, bool paused = false)
	{
		player->setTransform(Transform(Vector4(0.0f, 0.125f + player->getRadius(), float(i), 0.0f), Quaternion::identity()));
		player->updateRollSound(c_step, context, paused);
	}

	sound::Sound* playing() const
	{
		sound::SoundChannel* channel = player->getRollSounds().getChannel();
		return channel ? channel->getSound().ptr() : nullptr;
	}

	RefArray<VoxaEntity> blocks;
	std::map<std::wstring, Ref<sound::Sound>> sounds;
	Ref<PlayerEntity> player;
};

}

TEST_F(RollingSoundTest, TheRollingSoundFollowsTheSurface)
{
	context->setGlobalTempVolume(1.0f, 0.0f, 0.25f);

	// Registered once, in this order; silent until rolling starts.
	rollOver(0);
	const SurfaceSoundSet& set = player->getRollSounds();
	ASSERT_EQ(3u, set.getEntries().size());
	EXPECT_EQ(L"Hidden", set.getEntries()[2].surface);
	EXPECT_EQ(sounds[L"Ball_Roll_Glass_Loop"], set.getEntries()[2].second);
	EXPECT_EQ(L"Normal", set.getRequestedSurface());
	ASSERT_TRUE(set.getChannel());
	EXPECT_EQ(5, set.getChannelIndex());
	EXPECT_TRUE(set.getChannel()->isExclusive());
	EXPECT_EQ(nullptr, playing());

	// Rolling starts on a normal block: the channel is idle, so the loop alone starts. The fade in
	// began with the first step, sound or not.
	player->requestRollSoundStart();
	rollOver(0);
	EXPECT_TRUE(set.isPlaying());
	EXPECT_FALSE(player->isRollSoundStartRequested());
	EXPECT_EQ(sounds[L"Ball_Roll_OnlyLoop"], playing());
	EXPECT_NEAR(2.0f * c_step / 0.25f * 0.8f, set.getChannel()->getVolume(), 1e-6f);
	auto* filter = dynamic_cast<sound::SurroundFilter*>(set.getChannel()->getFilter());
	ASSERT_TRUE(filter);
	EXPECT_NEAR(0.125f + player->getRadius(), filter->getSpeakerPosition().y, 1e-5f);
	for (int32_t i = 0; i < 20; ++i)
		rollOver(0);
	EXPECT_FLOAT_EQ(0.8f, set.getChannel()->getVolume());

	// Onto ice while the loop plays: the ice sound takes the channel at once, at full volume.
	rollOver(1);
	EXPECT_EQ(L"Ice", set.getCurrentSurface());
	EXPECT_EQ(sounds[L"Ball_Roll_Ice"], playing());
	EXPECT_FLOAT_EQ(0.8f, set.getChannel()->getVolume());

	// Glass, then the reversed kind, which sounds the same and changes nothing.
	rollOver(2);
	EXPECT_EQ(L"Hidden", set.getCurrentSurface());
	EXPECT_EQ(sounds[L"Ball_Roll_Glass_Loop"], playing());
	rollOver(3);
	EXPECT_EQ(sounds[L"Ball_Roll_Glass_Loop"], playing());

	// Off every block counts as normal.
	rollOver(9);
	EXPECT_EQ(L"Normal", set.getCurrentSurface());
	EXPECT_EQ(sounds[L"Ball_Roll"], playing());

	// What the driver received is the rolling sound, not silence.
	const uint64_t submitted = driver->count();
	driver->setAllowance(std::numeric_limits<uint64_t>::max());
	ASSERT_TRUE(driver->waitFor(submitted + 16));
	float loudest = 0.0f;
	for (const auto& block : driver->blocks())
		for (const auto& samples : block.samples)
			for (float sample : samples)
				loudest = std::max(loudest, std::fabs(sample));
	EXPECT_GT(loudest, 0.0f);

	// Paused, it fades to silence over half a second and keeps playing.
	for (int32_t i = 0; i < 30; ++i)
		rollOver(9, true);
	EXPECT_FLOAT_EQ(0.0f, set.getChannel()->getVolume());
	EXPECT_TRUE(set.getChannel()->isPlaying());

	// Rolling stops: the channel stops; the script's stop clears every request too.
	player->requestRollSoundStop();
	rollOver(9);
	EXPECT_FALSE(set.isPlaying());
	EXPECT_EQ(nullptr, playing());
	player->requestRollSoundStart();
	player->stopRollSound();
	rollOver(9);
	EXPECT_EQ(nullptr, playing());

	// A reset forgets the surfaces but keeps the reserved channel.
	sound::SoundChannel* channel = set.getChannel();
	player->reset();
	EXPECT_EQ(0u, set.getEntries().size());
	EXPECT_EQ(channel, set.getChannel());
}

TEST_F(RollingSoundTest, MissingSoundsPlayNothing)
{
	Ref<PlayerEntityData> playerData = new PlayerEntityData();
	Ref<BoxMeshEntityData> character = new BoxMeshEntityData();
	playerData->m_characterEntityData = character;
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new BoxMeshFactory());
	builder->begin(nullptr);
	Ref<PlayerEntity> silent = checkedCast<PlayerEntity>(playerData->createEntity(builder, resourceManager, physicsManager));
	builder->end();
	ASSERT_TRUE(silent);
	silent->requestRollSoundStart();
	silent->updateRollSound(c_step, context, false);
	EXPECT_TRUE(silent->getRollSounds().isPlaying());
	ASSERT_TRUE(silent->getRollSounds().getChannel());
	EXPECT_FALSE(silent->getRollSounds().getChannel()->isPlaying());
	EXPECT_EQ(nullptr, silent->getRollSounds().getEntries()[0].first.ptr());
	silent->destroy();
}

}

namespace game::test
{

TEST_F(SoundFixture, ScriptsGatherBlocksIntoSoundGroups)
{
	Ref<sound::Sound> hum = longSound(0.5f);
	Ref<sound::Sound> drip = longSound(0.25f);
	Ref<GameEntityResources> resources = new GameEntityResources();
	resources->m_sounds[L"Hum"] = resource::ResourceRef<sound::Sound>(hum.ptr());
	resources->m_sounds[L"Drip"] = resource::ResourceRef<sound::Sound>(drip.ptr());
	auto block = [&](float z, bool flipable) {
		Ref<VoxaEntity> made = new VoxaEntity(resource::ResourceRef<script::IScriptContext>(), resources, nullptr, nullptr, nullptr, flipable, 1.0f,
			VoxaEntity::VeNormal);
		made->setTransform(Transform(Vector4(0.0f, 0.0f, z, 0.0f), Quaternion::identity()));
		return made;
	};
	Ref<VoxaEntity> first = block(1.0f, false);
	Ref<VoxaEntity> second = block(2.0f, true);

	// Two blocks with one sound share a group; another sound makes the next group.
	context->addToSoundGroup(L"Hum", first);
	context->addToSoundGroup(L"Hum", second);
	context->addToSoundGroup(L"Drip", first);
	context->addToSoundGroup(L"Missing", first);
	context->addToSoundGroup(L"Hum", nullptr);
	const RefArray<SoundGroup>& groups = context->getSoundGroups();
	ASSERT_EQ(2u, groups.size());
	EXPECT_EQ(hum, groups[0]->getSound());
	EXPECT_EQ(5, groups[0]->getChannelIndex());
	EXPECT_EQ(6, groups[1]->getChannelIndex());
	ASSERT_EQ(2u, groups[0]->getEmitterCount());
	// A block that must not be flipped is heard from above only.
	EXPECT_TRUE(groups[0]->isDirectional(0));
	EXPECT_FALSE(groups[0]->isDirectional(1));
	EXPECT_EQ(Vector4(0.0f, 0.0f, 2.0f, 0.0f), groups[0]->getEmitter(1).getTranslation());

	context->removeFromSoundGroup(L"Hum", first);
	context->removeFromSoundGroup(L"Hum", nullptr);
	ASSERT_EQ(1u, groups[0]->getEmitterCount());
	EXPECT_EQ(Vector4(0.0f, 0.0f, 2.0f, 0.0f), groups[0]->getEmitter(0).getTranslation());

	// The groups go with the context, and their channels with them.
	Ref<world::NullEntity> listener = listenerAt(Vector4::zero());
	groups[1]->update(c_step, context, listener, false);
	Ref<sound::SoundChannel> channel = groups[1]->getChannel();
	ASSERT_TRUE(channel);
	context->destroy();
	EXPECT_FALSE(channel->isPlaying());
	EXPECT_EQ(0u, context->getSoundGroups().size());
	first->destroy();
	second->destroy();
}

}
