/*
 * Checks how a rumble curve is evaluated, how a player sends it to a device, and how an effect is
 * stored and loaded. The curve tests call getRumble() directly. The player tests put a FakeDevice
 * behind a RumbleEffectPlayer and read the values recorded in its rumble list, so the number of
 * sends matters as much as the values. play() adds an entry, update() evaluates and advances it,
 * and an entry that runs out sends a final zero. The last two tests compare the serialized bytes
 * and load effects from a temporary database through the factory.
 */
#include <cstring>
#include "Core/Serialization/ISerializer.h"
#include "Core/FileSystemTestSupport.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Database/Compact/CompactDatabase.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "FakeDevices.h"
#include "Input/Rumble/RumbleEffect.h"
#include "Input/Rumble/RumbleEffectFactory.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Resource/ResourceManager.h"

namespace korvane::input::test
{

//! A stored object of another class than a rumble effect.
class NotRumble : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// Writes no members but reports success, so the object can be stored and the factory has just
	// its class to reject it by.
	bool serialize(ISerializer& serializer) override { return true; }
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.input.test.NotRumble", 0, NotRumble, ISerializable)

namespace
{

Ref<RumbleEffect> effectOf(std::vector<RumbleEffect::Key> keys)
{
	return new RumbleEffect(std::move(keys));
}

// The expected values are those of a Catmull-Rom curve whose missing neighbours repeat the end
// key. Halfway from 0 to 1 with neighbours 0 and 0 it gives 0.5 * (0.5 + 4 * 0.25 - 3 * 0.125) =
// 0.5625, where a straight line would give 0.5.
TEST(RumbleTest, CurveThroughThreeKeys)
{
	Ref<RumbleEffect> effect = effectOf({ { 0.0f, { 0.0f, 0.0f } }, { 0.5f, { 1.0f, 0.5f } }, { 1.0f, { 0.0f, 0.0f } } });
	EXPECT_EQ(effect->getDuration(), 1.0f);
	// The times -1 and 3 lie outside the keys and read as zero here, the value of both end keys.
	const struct
	{
		float time;
		float low;
		float high;
	} table[] = {
		{ -1.0f, 0.0f, 0.0f }, { 0.25f, 0.5625f, 0.28125f }, { 0.5f, 1.0f, 0.5f }, { 0.75f, 0.5625f, 0.28125f }, { 1.0f, 0.0f, 0.0f },
		{ 3.0f, 0.0f, 0.0f },
	};
	for (const auto& row : table)
	{
		RumbleValue value;
		effect->getRumble(row.time, value);
		EXPECT_NEAR(value.lowFrequencyRumble, row.low, 1e-6) << row.time;
		EXPECT_NEAR(value.highFrequencyRumble, row.high, 1e-6) << row.time;
	}
}

TEST(RumbleTest, TwoKeysAndALateFirstKey)
{
	Ref<RumbleEffect> effect = effectOf({ { 0.0f, { 0.0f, 0.0f } }, { 1.0f, { 1.0f, 1.0f } } });
	RumbleValue value;
	effect->getRumble(0.5f, value);
	EXPECT_NEAR(value.lowFrequencyRumble, 0.5f, 1e-6);
	// With both neighbours repeated the curve eases in: at a quarter it gives 0.5 * (0.25 + 3 *
	// 0.0625 - 2 * 0.015625) = 0.203125, below the 0.25 of a straight line. The midpoint alone
	// could not tell the two apart.
	effect->getRumble(0.25f, value);
	EXPECT_NEAR(value.lowFrequencyRumble, 0.203125f, 1e-6);

	// Before a first key that starts late, the curve holds that key's value and does not fade in
	// from zero.
	Ref<RumbleEffect> late = effectOf({ { 0.5f, { 0.3f, 0.4f } }, { 1.0f, { 1.0f, 1.0f } } });
	late->getRumble(0.0f, value);
	EXPECT_NEAR(value.lowFrequencyRumble, 0.3f, 1e-6);
	EXPECT_NEAR(value.highFrequencyRumble, 0.4f, 1e-6);
}

TEST(RumbleTest, PlayerEvaluatesAtElapsedTimeAndEndsPastTheLastKey)
{
	Ref<RumbleEffect> effect = effectOf({ { 0.0f, { 0.0f, 0.0f } }, { 0.5f, { 1.0f, 0.5f } }, { 1.0f, { 0.0f, 0.0f } } });
	Ref<FakeDevice> device = new FakeDevice(CategoryJoystick, true);
	Ref<RumbleEffectPlayer> player = new RumbleEffectPlayer();
	// Time that passes before play() must not count: the effect still starts at its own time zero.
	player->update(0.1f);
	player->play(effect, device);
	// An update evaluates first and advances afterwards, so the six updates see the times 0, 0.25,
	// 0.5, 0.75, 1 and 1.25. Time 1 is still the last key; 1.25 is past it and sends the closing
	// zero.
	const float expected[] = { 0.0f, 0.5625f, 1.0f, 0.5625f, 0.0f, 0.0f };
	for (int i = 0; i < 6; ++i)
		player->update(0.25f);
	ASSERT_EQ(device->rumble.size(), 6u);
	for (int i = 0; i < 6; ++i)
		EXPECT_NEAR(device->rumble[i].lowFrequencyRumble, expected[i], 1e-6) << i;
	// The entry ended: nothing more is sent.
	player->update(0.25f);
	EXPECT_EQ(device->rumble.size(), 6u);
}

TEST(RumbleTest, SingleKeyPlaysOnceAndEmptyEffectEndsAtOnce)
{
	Ref<FakeDevice> device = new FakeDevice(CategoryJoystick, true);
	Ref<RumbleEffectPlayer> player = new RumbleEffectPlayer();
	// The only key is at 0, so the duration is 0. The first update plays the key at time 0, the
	// second is past the end and sends zero, and the third finds no entry.
	player->play(effectOf({ { 0.0f, { 0.7f, 0.7f } } }), device);
	player->update(0.016f);
	player->update(0.016f);
	player->update(0.016f);
	ASSERT_EQ(device->rumble.size(), 2u);
	EXPECT_NEAR(device->rumble[0].lowFrequencyRumble, 0.7f, 1e-6);
	EXPECT_EQ(device->rumble[1].lowFrequencyRumble, 0.0f);
	EXPECT_EQ(device->rumble[1].highFrequencyRumble, 0.0f);

	device->rumble.clear();
	// Without keys there is nothing to play, but the device still gets one zero.
	player->play(effectOf({}), device);
	player->update(0.016f);
	player->update(0.016f);
	ASSERT_EQ(device->rumble.size(), 1u);
	EXPECT_EQ(device->rumble[0].lowFrequencyRumble, 0.0f);
}

TEST(RumbleTest, DisconnectedDeviceEndsItsEntries)
{
	Ref<RumbleEffect> effect = effectOf({ { 0.0f, { 1.0f, 1.0f } }, { 10.0f, { 1.0f, 1.0f } } });
	Ref<FakeDevice> device = new FakeDevice(CategoryJoystick, true);
	Ref<RumbleEffectPlayer> player = new RumbleEffectPlayer();
	player->play(effect, device);
	// The same effect on the same device makes a second entry; the two are not merged.
	player->play(effect, device);
	player->update(0.1f);
	device->connected = false;
	device->rumble.clear();
	player->update(0.1f);
	// One zero for each of the two entries, though the device is disconnected. Reconnecting it
	// below brings neither entry back.
	ASSERT_EQ(device->rumble.size(), 2u);
	EXPECT_EQ(device->rumble[0].lowFrequencyRumble, 0.0f);
	device->connected = true;
	player->update(0.1f);
	EXPECT_EQ(device->rumble.size(), 2u);
}

TEST(RumbleTest, StopRemovesFirstMatchingEntryAndStopAllSilencesEveryDevice)
{
	Ref<RumbleEffect> effect = effectOf({ { 0.0f, { 1.0f, 1.0f } }, { 10.0f, { 1.0f, 1.0f } } });
	Ref<RumbleEffect> other = effectOf({ { 0.0f, { 1.0f, 1.0f } }, { 10.0f, { 1.0f, 1.0f } } });
	Ref<FakeDevice> a = new FakeDevice(CategoryJoystick, true);
	Ref<FakeDevice> b = new FakeDevice(CategoryJoystick, true);
	Ref<RumbleEffectPlayer> player = new RumbleEffectPlayer();
	player->play(effect, a);
	player->play(effect, a);
	// No entry pairs this effect with the device, so nothing is removed or sent, although both
	// effects have equal keys.
	player->stop(other, a);
	EXPECT_TRUE(a->rumble.empty());
	player->stop(effect, a);
	ASSERT_EQ(a->rumble.size(), 1u);
	player->update(0.1f);
	// One entry of two is left.
	EXPECT_EQ(a->rumble.size(), 2u);
	EXPECT_EQ(a->rumble[1].lowFrequencyRumble, 1.0f);

	player->play(other, b);
	a->rumble.clear();
	player->stopAll();
	ASSERT_EQ(a->rumble.size(), 1u);
	ASSERT_EQ(b->rumble.size(), 1u);
	EXPECT_EQ(b->rumble[0].highFrequencyRumble, 0.0f);
	player->update(0.1f);
	EXPECT_EQ(a->rumble.size(), 1u);
}

// Float seconds stop counting quarter seconds after about 12 weeks' worth of 1e7 s;
// effects started that late must keep their shape.
TEST(RumbleTest, EffectKeepsItsShapeLateInALongSession)
{
	Ref<RumbleEffect> effect = effectOf({ { 0.0f, { 0.0f, 0.0f } }, { 0.5f, { 1.0f, 0.5f } }, { 1.0f, { 0.0f, 0.0f } } });
	Ref<FakeDevice> device = new FakeDevice(CategoryJoystick, true);
	Ref<RumbleEffectPlayer> player = new RumbleEffectPlayer();
	// This brings the player to 1e7 s, where neighbouring floats are 1 apart: a float clock would
	// lose each step of 0.25 and the effect would stay at its first key.
	for (int i = 0; i < 1000; ++i)
		player->update(10000.0f);
	player->play(effect, device);
	player->update(0.25f);
	player->update(0.25f);
	player->update(0.25f);
	ASSERT_EQ(device->rumble.size(), 3u);
	EXPECT_NEAR(device->rumble[1].lowFrequencyRumble, 0.5625f, 1e-6);
	EXPECT_NEAR(device->rumble[2].lowFrequencyRumble, 1.0f, 1e-6);
}

TEST(RumbleTest, BinaryFormIsCountThenTimeLowHighPerKey)
{
	Ref<RumbleEffect> effect = effectOf({ { 0.0f, { 0.25f, 0.5f } }, { 1.5f, { 1.0f, 0.0f } } });
	Ref<DynamicMemoryStream> stream = new DynamicMemoryStream();
	BinarySerializer writer(stream);
	ASSERT_TRUE(effect->serialize(writer));
	const std::vector<uint8_t>& bytes = stream->getBuffer();
	// 2 keys; 0.0, 0.25, 0.5, 1.5, 1.0, 0.0 as IEEE-754 little-endian.
	const std::vector<uint8_t> expected = {
		2, 0, 0, 0,
		0, 0, 0, 0, 0, 0, 0x80, 0x3E, 0, 0, 0, 0x3F,
		0, 0, 0xC0, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0, 0,
	};
	EXPECT_EQ(bytes, expected);
}

TEST(RumbleTest, FactoryMakesEffectsOnlyFromRumbleEffectObjects)
{
	korvane::test::TempFolder folder;
	// CompactDatabase is otherwise named only inside the connection string, so this mention in
	// code ties the test to the class.
	forceLinkType(db::CompactDatabase::getClassTypeInfo());
	Ref<db::Database> database = new db::Database();
	ASSERT_TRUE(database->create(db::ConnectionString(L"provider=korvane.db.CompactDatabase;fileName=" + folder.wide("rumble.compact"))));
	// Stores an object under a new path and returns the guid by which the factory finds it. The
	// object is set between checkout() and commit().
	auto add = [&](const std::wstring& path, ISerializable* object) {
		Ref<db::Instance> instance = database->createInstance(path);
		EXPECT_TRUE(instance && instance->checkout());
		EXPECT_TRUE(instance->setObject(object));
		EXPECT_TRUE(instance->commit());
		return instance->getGuid();
	};
	const Guid effectGuid = add(L"Rumble/Bump", effectOf({ { 0.0f, { 0.5f, 0.25f } }, { 2.0f, { 1.0f, 0.75f } } }));
	const Guid otherGuid = add(L"Rumble/NotAnEffect", new NotRumble());

	Ref<RumbleEffectFactory> factory = new RumbleEffectFactory(database);
	EXPECT_TRUE(factory->isCacheable());
	EXPECT_EQ(factory->getResourceTypes(), resource::IResourceFactory::TypeSet{ &RumbleEffect::getClassTypeInfo() });
	Ref<RumbleEffect> effect = checkedCast<RumbleEffect>(factory->create(nullptr, RumbleEffect::getClassTypeInfo(), effectGuid));
	ASSERT_TRUE(effect);
	ASSERT_EQ(effect->getKeys().size(), 2u);
	EXPECT_EQ(effect->getKeys()[1].first, 2.0f);
	EXPECT_EQ(effect->getKeys()[1].second.highFrequencyRumble, 0.75f);
	EXPECT_EQ(factory->create(nullptr, RumbleEffect::getClassTypeInfo(), otherGuid), nullptr);
	database->close();
}

}
}
