#include <cctype>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>
#include "Core/Io/Path.h"
#include "Core/Settings/PropertyString.h"
#include "Core/Settings/Settings.h"
#include "Core/System/NativeString.h"
#include "Core/System/OS.h"
#include "Framework/Launch/Launcher.h"
#include "Platform/Steam/SteamAccount.h"
#include "Platform/Steam/SteamStandIn.h"
#include "GameRun.h"

namespace game::test
{
namespace
{

using namespace korvane;

}

class NonFileStoreTest : public GameRunTest, public ::testing::WithParamInterface<korvane::test::NonFileCase>
{
};

// Every file of the player's folders that the game reads (the online platform's account and stored
// save game, the game's declarations to it, the per-user settings) may be something else than a
// plain file: each is taken as damaged, without waiting on it or reading it, and the game reaches
// its front end and quits with 0.
TEST_P(NonFileStoreTest, TheGameStillReachesItsFrontEndAndQuits)
{
	const korvane::test::NonFile kind = GetParam().kind;
	const std::string userFile =
		m_work.native(core::wideToNative(palisar::getUserSettingsPath(L"Application.config", palisar::sanitizeUserName(OS::getInstance().getCurrentUser()))));
	// The game's folder is the content's: a copy of it here, with the declarations planted beside it.
	const std::string content = m_work.native("Halvorn.compact");
	std::filesystem::copy_file(GAMETEST_DATABASE, content);
	Ref<Settings> settings = palisar::readSettings(Path(core::nativeToWide(GAMETEST_SETTINGS)));
	ASSERT_TRUE(settings);
	settings->setProperty<PropertyString>(L"Palisar.Database", L"provider=korvane.db.CompactDatabase;fileName=" + core::nativeToWide(content));
	palisar::writeSettings(settings, Path(m_work.wide("Application.config")));
	std::filesystem::remove(m_work.native("steam_app.txt"));
	ASSERT_TRUE(std::filesystem::create_directory(m_store.native("remote")));
	ASSERT_TRUE(korvane::test::plantNonFile(m_store.native("account.txt"), kind, steam::SteamAccount::MaxFileSize));
	ASSERT_TRUE(korvane::test::plantNonFile(m_store.native("remote/Halvorn"), kind, steam::MaxRemoteFileSize));
	ASSERT_TRUE(korvane::test::plantNonFile(m_work.native("steam_app.txt"), kind, steam::SteamAccount::MaxFileSize));
	ASSERT_TRUE(korvane::test::plantNonFile(userFile, kind, palisar::MaxSettingsSize));

	start(m_work.native("Application.config"));
	ASSERT_TRUE(waitForFrontEnd(1)) << log();
	quitFromTheFrontEnd();
	EXPECT_TRUE(logHas("Steam stand-in; \"" + m_store.native("account.txt") + "\" not read")) << log();
	EXPECT_TRUE(logHas("Steam stand-in; \"" + m_work.native("steam_app.txt") + "\" not read")) << log();
	EXPECT_TRUE(logHas("set aside as \"")) << log();
	EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(userFile)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NonFileStoreTest, ::testing::ValuesIn(korvane::test::NonFiles),
	[](const ::testing::TestParamInfo<korvane::test::NonFileCase>& info) {
		std::string name;
		for (const char* c = info.param.what; *c; ++c)
			name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
		return name;
	});

}
