/*
 * Checks how the servers turn settings into engine objects, and what a later reconfiguration
 * changes, keeps or drops. The choice of display mode is tested alone against a fake list; the
 * other tests create real servers from one settings object that the fixture makes afresh. They
 * edit that object between create and reconfigure, so the order of the edits is part of each
 * check. Where a loop makes several servers, the settings are replaced between rounds to keep one
 * round's values out of the next.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "Common/LogCapture.h"
#include "Common/RenderFakes.h"
#include "Core/Settings/PropertyBoolean.h"
#include "Core/Settings/PropertyFloat.h"
#include "Core/Settings/PropertyInteger.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Framework/AudioServer.h"
#include "Framework/InputServer.h"
#include "Framework/OnlineServer.h"
#include "Framework/PhysicsServer.h"
#include "Framework/RealServers.h"
#include "Framework/RenderServer.h"
#include "Framework/ScriptServer.h"
#include "Framework/WorldServer.h"
#include "Input/Rumble/RumbleEffectPlayer.h"
#include "Sound/SoundSystem.h"
#include "Sound/SurroundEnvironment.h"

using namespace korvane;
using namespace palisar;

namespace
{

//! A display that lists the modes it is given, in that order.
class ListedModes : public korvane::test::NullRenderSystem
{
public:
	explicit ListedModes(std::vector<render::DisplayMode> modes) : m_modes(std::move(modes)) {}

	int32_t getDisplayModeCount() const override { return int32_t(m_modes.size()); }
	// The index is not checked, so callers have to stay below getDisplayModeCount().
	render::DisplayMode getDisplayMode(int32_t index) const override { return m_modes[size_t(index)]; }
	// No row lists this mode, so getting it back shows that the fallback was taken.
	render::DisplayMode getCurrentDisplayMode() const override { return { 1920, 1200, 60, 32 }; }

private:
	std::vector<render::DisplayMode> m_modes;
};

// The listed mode nearest to the wanted one wins, the first of equal ones; none listed, the current.
TEST(RealServersTest, DisplayModeIsTheNearestListedOne)
{
	struct Row
	{
		std::vector<render::DisplayMode> modes;
		int32_t width;
		int32_t height;
		uint32_t chosenWidth;
		uint32_t chosenHeight;
		// Null when the row must log no warning at all.
		const wchar_t* warning;
	};
	// Wanted is 1280 × 720. In the first two rows 48 lines too many beat 80 columns too many in
	// either order; in the next two both modes are off by 20, so the one listed first wins. An
	// empty list and a list with no usable mode both fall back to the current mode, but with
	// different warnings.
	const Row rows[] = {
		{ { { 1280, 768, 60, 32 }, { 1360, 720, 75, 32 } }, 1280, 720, 1280, 768, nullptr },
		{ { { 1360, 720, 75, 32 }, { 1280, 768, 60, 32 } }, 1280, 720, 1280, 768, nullptr },
		{ { { 1280, 700, 60, 32 }, { 1300, 720, 60, 32 } }, 1280, 720, 1280, 700, nullptr },
		{ { { 1300, 720, 60, 32 }, { 1280, 700, 60, 32 } }, 1280, 720, 1300, 720, nullptr },
		{ {}, 1280, 720, 1920, 1200, L"Unable to enumerate display modes; using current display mode as fail safe" },
		{ { { 0xFFFFFFFFu, 0xFFFFFFFFu, 60, 32 } }, 1280, 720, 1920, 1200, L"Unable to find matching display mode; using current display mode as fail safe" },
	};
	for (const Row& row : rows)
	{
		// A new capture for each row keeps an earlier row's warning out of this one's lines.
		korvane::test::LogCapture warnings(log::warning);
		Ref<ListedModes> system = new ListedModes(row.modes);
		const render::DisplayMode chosen = RenderServer::findDisplayMode(system, row.width, row.height);
		EXPECT_EQ(row.chosenWidth, chosen.width) << row.modes.size();
		EXPECT_EQ(row.chosenHeight, chosen.height) << row.modes.size();
		if (row.warning)
			EXPECT_EQ(std::vector<std::wstring>{ row.warning }, warnings.lines());
		else
			EXPECT_TRUE(warnings.lines().empty());
	}
}

// Gives each test settings of its own on the test machine's render system, whose modes and reset
// count are known. Types are registered first because the servers create their parts by name.
class RealServerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		palisar::test::registerTestTypes();
		settings = palisar::test::machineSettings(L"", false, palisar::test::TestMachineRenderSystem::TypeName);
	}

	Ref<Settings> settings;
};

// Created with 4 stencil bits when the key is missing; the first reconfiguration resets with 8,
// one with nothing changed resets nothing.
TEST_F(RealServerTest, StencilDefaultDiffersAtReconfigurationAndUnchangedSettingsResetNothing)
{
	// 800 × 600 is one of the machine's listed modes, so the nearest mode is an exact match.
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Width", 800);
	settings->setProperty<PropertyInteger>(L"Render.DisplayMode/Height", 600);
	Ref<RenderServer> server = new RenderServer();
	ASSERT_TRUE(server->create(settings));
	EXPECT_EQ(4, server->getViewSettings().stencilBits);
	EXPECT_EQ(800u, server->getViewSettings().displayMode.width);
	EXPECT_EQ(800, server->getRenderView()->getWidth());
	// The screen's ratio comes from the desktop mode, 1024 × 768, and the other from the 800 × 600
	// view; both work out at 4:3.
	EXPECT_FLOAT_EQ(1024.0f / 768.0f, server->getScreenAspectRatio());
	EXPECT_FLOAT_EQ(800.0f / 600.0f, server->getAspectRatio());

	// Read after create, as the count is static and may already hold resets from earlier tests;
	// only the difference from here on matters.
	const int32_t resets = palisar::test::TestMachineRenderSystem::resets.load();
	EXPECT_TRUE(server->reconfigure(settings));
	EXPECT_EQ(8, server->getViewSettings().stencilBits);
	EXPECT_EQ(resets + 1, palisar::test::TestMachineRenderSystem::resets.load());
	EXPECT_TRUE(server->reconfigure(settings));
	EXPECT_EQ(resets + 1, palisar::test::TestMachineRenderSystem::resets.load());
	server->destroy();
}

// A type that is no render system, sound driver, session, physics or script manager fails its server.
TEST_F(RealServerTest, TypesOfAnotherKindOrMissingFailTheirServer)
{
	// With sound off the audio server succeeds without a sound system, so a wrong driver type
	// would go unnoticed.
	settings->setProperty<PropertyBoolean>(L"Audio.Enabled", true);
	// A registered class of the wrong kind for the four keys in the loop. It is the right kind for
	// Physics.Type, which is therefore tested separately below.
	const wchar_t* const wrongType = L"korvane.physics.PhysicsManagerBullet";
	for (const wchar_t* key : { L"Render.Type", L"Audio.Type", L"Online.Type", L"Script.Type" })
	{
		settings->setProperty<PropertyString>(key, wrongType);
		korvane::test::LogCapture errors(log::error);
		bool created = true;
		if (std::wstring(key) == L"Render.Type")
			created = Ref<RenderServer>(new RenderServer())->create(settings);
		else if (std::wstring(key) == L"Audio.Type")
			created = Ref<AudioServer>(new AudioServer())->create(settings);
		else if (std::wstring(key) == L"Online.Type")
			created = Ref<OnlineServer>(new OnlineServer())->create(settings);
		else
			created = Ref<ScriptServer>(new ScriptServer())->create(settings);
		// The key is narrowed character by character for the message, which works because the keys
		// are plain ASCII.
		EXPECT_FALSE(created) << std::string(key, key + std::wcslen(key));
		// Another kind of type gives none without a line.
		EXPECT_TRUE(errors.lines().empty()) << std::string(key, key + std::wcslen(key));
		// Fresh settings undo the wrong type, so the next round fails for its own key alone. They
		// also turn sound off again, hence the line after.
		settings = palisar::test::machineSettings(L"", false, palisar::test::TestMachineRenderSystem::TypeName);
		settings->setProperty<PropertyBoolean>(L"Audio.Enabled", true);
	}

	settings->setProperty<PropertyString>(L"Physics.Type", L"korvane.render.RenderSystemWin32");
	EXPECT_FALSE(Ref<PhysicsServer>(new PhysicsServer())->create(settings));
	// This one is of the right kind, but its create returns false, and that failure does log an
	// error.
	settings->setProperty<PropertyString>(L"Physics.Type", L"palisar.test.FailingPhysicsManager");
	// Started after the wrong-kind attempt, so only the lines of the failing manager are compared.
	korvane::test::LogCapture errors(log::error);
	EXPECT_FALSE(Ref<PhysicsServer>(new PhysicsServer())->create(settings));
	EXPECT_EQ(std::vector<std::wstring>{ L"Physics server failed; unable to create physics manager" }, errors.lines());
}

// Sound off: no system and nothing to reconfigure. On: full surround above five output channels,
// and a reconfiguration applies the volume and the surround values.
TEST_F(RealServerTest, AudioServerSurroundVolumeAndDisabledSound)
{
	{
		// The block ends the capture and the silent server before sound is turned on.
		korvane::test::LogCapture info(log::info);
		Ref<AudioServer> server = new AudioServer();
		ASSERT_TRUE(server->create(settings));
		EXPECT_FALSE(server->getSoundSystem());
		EXPECT_FALSE(server->getSurroundEnvironment());
		EXPECT_TRUE(server->reconfigure(settings));
		EXPECT_EQ(std::vector<std::wstring>{ L"Audio disabled; audio server initialization skipped" }, info.lines());
	}

	settings->setProperty<PropertyBoolean>(L"Audio.Enabled", true);
	// Counts the rounds that really got a sound system. Without it the test would pass even if
	// every round were skipped.
	int32_t made = 0;
	// 6 and 5 lie on either side of the limit for full surround; 2 is plain stereo.
	for (const auto& [channels, fullSurround] : { std::pair{ 6, true }, std::pair{ 5, false }, std::pair{ 2, false } })
	{
		settings->setProperty<PropertyInteger>(L"Audio.HwChannels", channels);
		Ref<AudioServer> server = new AudioServer();
		ASSERT_TRUE(server->create(settings));
		if (!server->getSoundSystem())
		{
			// The dummy device may refuse a channel count: sound is muted, create still succeeds.
			EXPECT_FALSE(server->getSurroundEnvironment());
			// Skipping the fresh settings at the loop's end does no harm: this round has changed
			// only the channel count, which the next one overwrites.
			continue;
		}
		ASSERT_TRUE(server->getSurroundEnvironment());
		++made;
		EXPECT_EQ(fullSurround, server->getSurroundEnvironment()->getFullSurround()) << channels;
		// The distance and volume keys are still missing here, so these are the defaults. The
		// values set next differ from them, so a reconfiguration that ignored a key would show.
		EXPECT_FLOAT_EQ(10.0f, server->getSurroundEnvironment()->getMaxDistance());
		EXPECT_FLOAT_EQ(1.0f, server->getSoundSystem()->getVolume());

		settings->setProperty<PropertyFloat>(L"Audio.MasterVolume", 0.25f);
		settings->setProperty<PropertyFloat>(L"Audio.Surround/MaxDistance", 40.0f);
		settings->setProperty<PropertyFloat>(L"Audio.Surround/InnerRadius", 2.0f);
		EXPECT_TRUE(server->reconfigure(settings));
		EXPECT_FLOAT_EQ(0.25f, server->getSoundSystem()->getVolume());
		EXPECT_FLOAT_EQ(40.0f, server->getSurroundEnvironment()->getMaxDistance());
		EXPECT_FLOAT_EQ(2.0f, server->getSurroundEnvironment()->getInnerRadius());
		server->destroy();
		// Otherwise the volume of 0.25 and the distance of 40 would carry over to the next round,
		// which expects the defaults of 1 and 10.
		settings = palisar::test::machineSettings(L"", false, palisar::test::TestMachineRenderSystem::TypeName);
		settings->setProperty<PropertyBoolean>(L"Audio.Enabled", true);
	}
	// Stereo at least is always there.
	EXPECT_GE(made, 1);
}

// Rumble on at each reconfiguration gives a fresh player; off drops it.
TEST_F(RealServerTest, RumblePlayerFollowsTheSetting)
{
	Ref<InputServer> server = new InputServer();
	ASSERT_TRUE(server->create(settings));
	ASSERT_TRUE(server->getInputSystem());
	// Input.Rumble is not set yet, so a missing key counts as on. Holding this reference keeps the
	// first player alive through the reconfiguration, so the second cannot reuse its address and
	// compare equal.
	const Ref<input::RumbleEffectPlayer> first = server->getRumbleEffectPlayer();
	ASSERT_TRUE(first);
	EXPECT_TRUE(server->reconfigure(settings));
	const Ref<input::RumbleEffectPlayer> second = server->getRumbleEffectPlayer();
	ASSERT_TRUE(second);
	EXPECT_NE(first, second);
	settings->setProperty<PropertyBoolean>(L"Input.Rumble", false);
	EXPECT_TRUE(server->reconfigure(settings));
	EXPECT_FALSE(server->getRumbleEffectPlayer());
	server->destroy();

	// The settings still have rumble off, so this checks that create obeys the key as reconfigure
	// does.
	Ref<InputServer> withoutRumble = new InputServer();
	ASSERT_TRUE(withoutRumble->create(settings));
	EXPECT_FALSE(withoutRumble->getRumbleEffectPlayer());
}

// The render thread is on and 8 samples are asked for: the sample count follows its setting, while
// the frame count stays at 3. The server is created with null for both other arguments and still
// has an entity builder.
TEST_F(RealServerTest, WorldServerKeepsThreeFramesWhateverTheSettings)
{
	settings->setProperty<PropertyBoolean>(L"Palisar.RenderThread", true);
	settings->setProperty<PropertyInteger>(L"Render.MultiSample", 8);
	Ref<WorldServer> server = new WorldServer();
	ASSERT_TRUE(server->create(settings, nullptr, nullptr));
	EXPECT_EQ(3, server->getFrameCount());
	EXPECT_EQ(8, server->getMultiSample());
	EXPECT_TRUE(server->getEntityBuilder());
	server->destroy();
}

}
