/*
 * Checks the framework's settings keys against a fixed table of names and defaults, then checks
 * two validators that correct a Settings object in place. The key tests read through the constants
 * in keys::, first from empty settings and then from filled ones, so name, default and kind are
 * all exercised. The range tests build fresh settings for each case, store one value, open a
 * LogCapture and only then validate, because the warnings are counted from that capture. A
 * correction should show as a replaced value and one warning line; a value already in range leaves
 * both the property and the log alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <variant>

#include "Common/LogCapture.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Framework/SettingsKeys.h"
#include "Framework/SettingsValidation.h"

using namespace korvane;
using namespace palisar;

namespace
{

// Copies each wide character into one char, which keeps text intact only while it is plain ASCII,
// as the key names here are. The text must be non-null and terminated, because wcslen walks it.
std::string narrow(const wchar_t* text)
{
	return std::string(text, text + std::wcslen(text));
}

// The reference table of every key the framework reads, with its default.
struct Expected
{
	const wchar_t* name;
	// The alternative held must be exactly the type the key reads, since std::get throws on any
	// other. That is why the float rows carry an f suffix: a plain 10 would be held as int32_t,
	// and std::get<float> would throw.
	std::variant<bool, int32_t, float, std::wstring> defaultValue;
};

}

TEST(SettingsKeysTest, EveryKeyReadsItsDefaultFromSettingsThatNameNone)
{
	const Ref<Settings> empty = new Settings();
	const Expected table[] = {
		{ L"Palisar.TargetManager/Host", std::wstring() },
		{ L"Palisar.TargetManager/Port", 0 },
		{ L"Palisar.Database", std::wstring() },
		{ L"Palisar.DatabaseThread", false },
		{ L"Palisar.RenderThread", true },
		{ L"Online.Type", std::wstring() },
		{ L"Render.Type", std::wstring() },
		{ L"Render.DepthBits", 16 },
		{ L"Render.StencilBits", 4 },
		{ L"Render.MultiSample", 4 },
		{ L"Render.WaitVBlank", true },
		{ L"Render.FullScreen", false },
		{ L"Render.DisplayMode/Width", 1280 },
		{ L"Render.DisplayMode/Height", 720 },
		{ L"Render.SkipMips", 0 },
		{ L"World.ShadowQuality", 3 },
		{ L"Input.Rumble", true },
		{ L"Audio.Enabled", true },
		{ L"Audio.Type", std::wstring() },
		{ L"Audio.Channels", 16 },
		{ L"Audio.SampleRate", 44100 },
		{ L"Audio.BitsPerSample", 16 },
		{ L"Audio.HwChannels", 2 },
		{ L"Audio.Surround/MaxDistance", 10.0f },
		{ L"Audio.Surround/InnerRadius", 1.0f },
		{ L"Audio.MasterVolume", 1.0f },
		{ L"Physics.Type", std::wstring() },
		{ L"Script.Type", std::wstring() },
	};
	// Rows pair with the table above by index alone, so a key added to one list must go in at the
	// same position in the other. The variant lets the four key types share one array.
	const std::variant<BooleanKey, IntegerKey, FloatKey, StringKey> keys[] = {
		keys::TargetManagerHost, keys::TargetManagerPort, keys::Database, keys::DatabaseThread, keys::RenderThread,
		keys::OnlineType, keys::RenderType, keys::RenderDepthBits, keys::RenderStencilBits, keys::RenderMultiSample,
		keys::RenderWaitVBlank, keys::RenderFullScreen, keys::RenderDisplayModeWidth, keys::RenderDisplayModeHeight,
		keys::RenderSkipMips, keys::WorldShadowQuality, keys::InputRumble, keys::AudioEnabled, keys::AudioType,
		keys::AudioChannels, keys::AudioSampleRate, keys::AudioBitsPerSample, keys::AudioHwChannels,
		keys::AudioSurroundMaxDistance, keys::AudioSurroundInnerRadius, keys::AudioMasterVolume, keys::PhysicsType,
		keys::ScriptType,
	};
	// An assertion rather than an expectation, because the loop indexes both arrays by the table's
	// size and would run past the end of a shorter key list.
	ASSERT_EQ(std::size(table), std::size(keys));
	for (size_t i = 0; i < std::size(table); ++i)
	{
		SCOPED_TRACE(narrow(table[i].name));
		// The generic lambda is instantiated once for each key type. The key arrives as a const
		// reference, so decay_t strips that before the type comparisons, which would otherwise all
		// be false.
		std::visit([&](const auto& key) {
			EXPECT_EQ(std::wstring(table[i].name), std::wstring(key.name));
			using Key = std::decay_t<decltype(key)>;
			// The branches have to be if constexpr: the untaken ones are discarded for the current
			// key type, whereas an ordinary if would also have to compile comparisons such as a
			// bool against a wstring.
			if constexpr (std::is_same_v<Key, BooleanKey>)
				EXPECT_EQ(std::get<bool>(table[i].defaultValue), key.read(*empty));
			else if constexpr (std::is_same_v<Key, IntegerKey>)
				EXPECT_EQ(std::get<int32_t>(table[i].defaultValue), key.read(*empty));
			else if constexpr (std::is_same_v<Key, FloatKey>)
				EXPECT_EQ(std::get<float>(table[i].defaultValue), key.read(*empty));
			else
				EXPECT_EQ(std::get<std::wstring>(table[i].defaultValue), key.read(*empty));
		}, keys[i]);
		// Reading never adds the key.
		EXPECT_FALSE(empty->getProperty(table[i].name));
	}
	// A reconfiguration reads the stencil bits with a default of its own.
	EXPECT_EQ(std::wstring(L"Render.StencilBits"), keys::RenderStencilBitsReconfigure.name);
	// The default belongs to the key constant and not to the name: this one and RenderStencilBits
	// share a name, yet on the same empty settings they give 8 and 4.
	EXPECT_EQ(8, keys::RenderStencilBitsReconfigure.read(*empty));
}

TEST(SettingsKeysTest, StoredValuesWinOverDefaultsAndOtherKindsDoNot)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 1920);
	settings->setProperty<PropertyBoolean>(L"Palisar.RenderThread", false);
	settings->setProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 25.0f);
	settings->setProperty<PropertyString>(L"Render.Type", L"korvane.render.RenderSystemWin32");
	// Stored as text under a key that is read as an integer. The read below must give the default
	// 16 and not 24, so a value of another kind is neither converted nor reported as a failure.
	settings->setProperty<PropertyString>(L"Render.DepthBits", L"24");
	EXPECT_EQ(1920, keys::RenderDisplayModeWidth.read(*settings));
	// Only the width was stored, so its sibling under the same Render.DisplayMode still falls back
	// to its own default.
	EXPECT_EQ(720, keys::RenderDisplayModeHeight.read(*settings));
	EXPECT_FALSE(keys::RenderThread.read(*settings));
	EXPECT_EQ(25.0f, keys::AudioSurroundMaxDistance.read(*settings));
	EXPECT_EQ(L"korvane.render.RenderSystemWin32", keys::RenderType.read(*settings));
	EXPECT_EQ(16, keys::RenderDepthBits.read(*settings));
}

TEST(SettingsValidationTest, WrittenValuesAreClampedOrTakeTheirDefault)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct IntegerCase
	{
		const wchar_t* key;
		int32_t written;
		int32_t expected;
	};
	// Two policies are mixed here. SkipMips and ShadowQuality go to the nearest bound, so 7
	// becomes 2 and -1 becomes 0. MultiSample and the display size take the default instead: a
	// width of 100000 becomes 1280, not some largest width, and a sample count of 1 becomes 4.
	const IntegerCase integers[] = {
		{ L"Render.SkipMips", -1, 0 },
		{ L"Render.SkipMips", 0, 0 },
		{ L"Render.SkipMips", 2, 2 },
		{ L"Render.SkipMips", 7, 2 },
		{ L"World.ShadowQuality", -1, 0 },
		{ L"World.ShadowQuality", 3, 3 },
		{ L"World.ShadowQuality", 4, 3 },
		{ L"Render.MultiSample", 0, 0 },
		{ L"Render.MultiSample", 8, 8 },
		{ L"Render.MultiSample", 3, 4 },
		{ L"Render.MultiSample", 1, 4 },
		{ L"Render.MultiSample", -2, 4 },
		{ L"Render.DisplayMode/Width", 1920, 1920 },
		{ L"Render.DisplayMode/Width", 0, 1280 },
		{ L"Render.DisplayMode/Width", -800, 1280 },
		{ L"Render.DisplayMode/Width", 100000, 1280 },
		{ L"Render.DisplayMode/Height", 1080, 1080 },
		{ L"Render.DisplayMode/Height", 0, 720 },
	};
	for (const IntegerCase& c : integers)
	{
		SCOPED_TRACE(::testing::Message() << narrow(c.key) << " " << c.written);
		const Ref<Settings> settings = new Settings();
		settings->setProperty<PropertyInteger>(c.key, c.written);
		korvane::test::LogCapture warnings(log::warning);
		// The validator returns how many settings it corrected, which is at most one here because
		// only one key is stored.
		EXPECT_EQ(c.written == c.expected ? 0 : 1, validateWrittenSettings(*settings));
		// The fallback -12345 is expected by no row, so a property that was removed or left with
		// another kind cannot pass for a corrected one.
		EXPECT_EQ(c.expected, settings->getProperty<PropertyInteger>(c.key, -12345));
		EXPECT_EQ(c.written == c.expected ? 0u : 1u, warnings.lines().size());
	}

	struct FloatCase
	{
		float written;
		float expected;
	};
	// Finite values clamp to the range 0 to 1, so 3.0 becomes 1.0. NaN has no nearest bound and
	// takes the default 1.0; as it compares unequal to everything, the check below expects a
	// warning for it.
	for (const FloatCase& c : { FloatCase{ 0.5f, 0.5f }, FloatCase{ -0.25f, 0.0f }, FloatCase{ 3.0f, 1.0f }, FloatCase{ nan, 1.0f } })
	{
		const Ref<Settings> settings = new Settings();
		settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", c.written);
		korvane::test::LogCapture warnings(log::warning);
		validateWrittenSettings(*settings);
		EXPECT_EQ(c.expected, settings->getProperty<PropertyFloat>(L"Audio.MasterVolume", -1.0f)) << c.written;
		EXPECT_EQ(c.written == c.expected ? 0u : 1u, warnings.lines().size()) << c.written;
	}
}

TEST(SettingsValidationTest, WrongKindsTakeTheDefaultAndMissingKeysStayMissing)
{
	const Ref<Settings> settings = new Settings();
	settings->setProperty<PropertyString>(L"Input.Rumble", L"yes");
	settings->setProperty<PropertyString>(L"Render.MultiSample", L"4");
	// An integer 1 equals the float default in value but is still the wrong kind, so it counts as
	// a correction and is replaced by a float property.
	settings->setProperty<PropertyInteger>(L"Audio.MasterVolume", 1);
	// Keys the program never writes are left as the user wrote them.
	settings->setProperty<PropertyInteger>(L"Render.DepthBits", 7);
	korvane::test::LogCapture warnings(log::warning);
	// The three are Input.Rumble, Render.MultiSample and Audio.MasterVolume; the odd depth of 7 is
	// not counted.
	EXPECT_EQ(3, validateWrittenSettings(*settings));
	EXPECT_EQ(3u, warnings.lines().size());
	// This fallback and the next two differ from the expected values, so each read passes only if
	// validation stored a property of the right kind.
	EXPECT_TRUE(settings->getProperty<PropertyBoolean>(L"Input.Rumble", false));
	EXPECT_EQ(4, settings->getProperty<PropertyInteger>(L"Render.MultiSample", 0));
	EXPECT_EQ(1.0f, settings->getProperty<PropertyFloat>(L"Audio.MasterVolume", 0.0f));
	EXPECT_EQ(7, settings->getProperty<PropertyInteger>(L"Render.DepthBits", 0));
	for (const wchar_t* key : { L"Render.SkipMips", L"World.ShadowQuality", L"Render.DisplayMode/Width", L"Render.DisplayMode/Height" })
		EXPECT_FALSE(settings->getProperty(key)) << narrow(key);
}

TEST(SettingsValidationTest, SoundChannelCountIsCappedAtStart)
{
	struct Case
	{
		int32_t written;
		int32_t expected;
	};
	// Both bounds are inclusive: 0 and MaxAudioChannels stay as written without a warning, while
	// 100000 drops to the maximum and -3 rises to 0.
	for (const Case& c : { Case{ 16, 16 }, Case{ 0, 0 }, Case{ MaxAudioChannels, MaxAudioChannels }, Case{ 100000, MaxAudioChannels },
			 Case{ -3, 0 } })
	{
		const Ref<Settings> settings = new Settings();
		settings->setProperty<PropertyInteger>(L"Audio.Channels", c.written);
		korvane::test::LogCapture warnings(log::warning);
		EXPECT_EQ(c.written == c.expected ? 0 : 1, validateStartSettings(*settings)) << c.written;
		EXPECT_EQ(c.expected, settings->getProperty<PropertyInteger>(L"Audio.Channels", -1)) << c.written;
		const std::vector<std::wstring> lines = warnings.lines();
		ASSERT_EQ(c.written == c.expected ? 0u : 1u, lines.size()) << c.written;
		if (!lines.empty())
		{
			// The whole message is compared, so rewording it in the validator means changing it
			// here too. For -3 the line reads: Setting "Audio.Channels" out of range (-3); using
			// 0.
			EXPECT_EQ(L"Setting \"Audio.Channels\" out of range (" + std::to_wstring(c.written) + L"); using " + std::to_wstring(c.expected),
				lines.front());
		}
	}
	// Missing stays missing: the servers use the default.
	const Ref<Settings> none = new Settings();
	EXPECT_EQ(0, validateStartSettings(*none));
	EXPECT_FALSE(none->getProperty(L"Audio.Channels"));
}
