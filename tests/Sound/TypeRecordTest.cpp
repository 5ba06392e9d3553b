/*
 * Checks the type records of the sound system's core classes: driver, mixer, buffer, channel and
 * filters. One test compares each record with a table row and with the lookup by name; the other
 * makes the two types that have factories from their names alone, as settings and stored data do.
 * No driver is started, so the tests need no sound device.
 */
#include <gtest/gtest.h>
#include <string>
#include "Core/Rtti/TypeInfo.h"
#include "Sound/IFilter.h"
#include "Sound/ISoundBuffer.h"
#include "Sound/ISoundDriver.h"
#include "Sound/ISoundMixer.h"
#include "Sound/LowPassFilter.h"
#include "Sound/Sound.h"
#include "Sound/SoundChannel.h"
#include "Sound/SoundMixer.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"
#include "Sound/SurroundFilter.h"
#include "Sound/XAudio2/SoundDriverXAudio2.h"

using namespace korvane;
using namespace korvane::sound;

TEST(SoundTypeRecordTest, NamesBasesAndFactories)
{
	// Settings and stored data name these types; the names are a contract.
	const struct { const TypeInfo& type; const wchar_t* name; const TypeInfo& base; bool factory; } cases[] = {
		{ ISoundDriver::getClassTypeInfo(), L"korvane.sound.ISoundDriver", Object::getClassTypeInfo(), false },
		{ ISoundMixer::getClassTypeInfo(), L"korvane.sound.ISoundMixer", Object::getClassTypeInfo(), false },
		{ IFilter::getClassTypeInfo(), L"korvane.sound.IFilter", ISerializable::getClassTypeInfo(), false },
		{ ISoundBuffer::getClassTypeInfo(), L"korvane.sound.ISoundBuffer", Object::getClassTypeInfo(), false },
		{ Sound::getClassTypeInfo(), L"korvane.sound.Sound", Object::getClassTypeInfo(), false },
		{ SoundChannel::getClassTypeInfo(), L"korvane.sound.SoundChannel", Object::getClassTypeInfo(), false },
		{ SoundMixer::getClassTypeInfo(), L"korvane.sound.SoundMixer", ISoundMixer::getClassTypeInfo(), false },
		{ SoundSystem::getClassTypeInfo(), L"korvane.sound.SoundSystem", Object::getClassTypeInfo(), false },
		{ LowPassFilter::getClassTypeInfo(), L"korvane.sound.LowPassFilter", IFilter::getClassTypeInfo(), true },
		{ SurroundEnvironment::getClassTypeInfo(), L"korvane.sound.SurroundEnvironment", Object::getClassTypeInfo(), false },
		{ SurroundFilter::getClassTypeInfo(), L"korvane.sound.SurroundFilter", IFilter::getClassTypeInfo(), false },
		{ SoundDriverXAudio2::getClassTypeInfo(), L"korvane.sound.SoundDriverXAudio2", ISoundDriver::getClassTypeInfo(), true },
	};
	for (const auto& c : cases)
	{
		// A wstring on one side makes this compare characters instead of pointers.
		EXPECT_EQ(std::wstring(c.type.getName()), c.name);
		EXPECT_EQ(c.type.getBase(), &c.base) << c.name;
		// True in the table for LowPassFilter and SoundDriverXAudio2 only, the two types the next
		// test makes by name.
		EXPECT_EQ(c.type.getInstanceFactory() != nullptr, c.factory);
		// The table has no version column because each type listed is at version 0.
		EXPECT_EQ(c.type.getVersion(), 0);
		EXPECT_EQ(TypeInfo::find(c.name), &c.type);
	}
}

TEST(SoundTypeRecordTest, DriverAndLowPassAreMadeByName)
{
	// The framework makes the driver from the type name in "Audio.Type".
	Ref<ISoundDriver> driver = checkedCast<ISoundDriver>(TypeInfo::createInstanceByName(L"korvane.sound.SoundDriverXAudio2"));
	// The driver is only made, its create is not called. It is not used further, so a failure here
	// need not stop the test.
	EXPECT_TRUE(driver);
	Ref<LowPassFilter> filter = checkedCast<LowPassFilter>(TypeInfo::createInstanceByName(L"korvane.sound.LowPassFilter"));
	// Stops the test on null, since the next line reads through the pointer.
	ASSERT_TRUE(filter);
	EXPECT_EQ(filter->getCutOff(), 0.0f);
}
