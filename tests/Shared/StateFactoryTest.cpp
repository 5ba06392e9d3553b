/*
 * Runs VoxaStateFactory against a test online platform, a test database and a Lua script manager,
 * and checks the state it returns together with the lines it logs. What a test stores before it
 * calls create() decides the path taken: description, dictionaries and save games are each present
 * or absent on purpose. create() builds a new environment and factory for every call, while the
 * database, script manager and platform storage last for the whole test, so a later call meets
 * what an earlier one left behind. Logged lines are compared as whole lists, so an additional line
 * fails a test as surely as a missing one.
 */
#include <set>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Misc/String.h"
#include "Core/Settings/Settings.h"
#include "Framework/Environment.h"
#include "Framework/IOnlineServer.h"
#include "Framework/IScriptServer.h"
#include "I18n/Dictionary.h"
#include "I18n/I18N.h"
#include "Online/ILeaderboard.h"
#include "Online/ISaveGame.h"
#include "Online/OnlineTestSupport.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Level/VoxaSet.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/PlayerTestSupport.h"
#include "Shared/SharedTestSupport.h"
#include "Shared/State/StartupState.h"
#include "Shared/State/VoxaStateFactory.h"

namespace game::test
{
namespace
{

// Gives the environment a session manager and nothing else. It holds a reference, so the manager
// lives at least as long as the server.
class TestOnlineServer : public palisar::IOnlineServer
{
public:
	explicit TestOnlineServer(online::ISessionManager* manager) : m_manager(manager) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IOnlineServer::getClassTypeInfo(); }
	online::ISessionManager* getSessionManager() override { return m_manager; }

private:
	Ref<online::ISessionManager> m_manager;
};

// Hands the factory the fixture's own script manager, so a test can look up the registered classes
// after create() has returned.
class TestScriptServer : public palisar::IScriptServer
{
public:
	explicit TestScriptServer(script::IScriptManager* manager) : m_manager(manager) {}
	const TypeInfo& getTypeInfo() const override { return palisar::IScriptServer::getClassTypeInfo(); }
	script::IScriptManager* getScriptManager() override { return m_manager; }

private:
	Ref<script::IScriptManager> m_manager;
};

//! A manager over the stand-in that makes no session.
class SessionlessManager : public online::ISessionManager
{
public:
	// The inner manager is already created by the fixture and torn down there, so create, destroy
	// and update are not passed on. Language and user are, which leaves the refused session as the
	// difference the factory meets.
	explicit SessionlessManager(online::ISessionManager* inner) : m_inner(inner) {}
	bool create() override { return true; }
	void destroy() override {}
	std::wstring getLanguageCode() const override { return m_inner->getLanguageCode(); }
	Ref<online::IUser> getCurrentUser() override { return m_inner->getCurrentUser(); }
	Ref<online::ISession> createSession(online::IUser*, const std::set<std::wstring>&) override { return nullptr; }
	bool update() override { return true; }

private:
	Ref<online::ISessionManager> m_inner;
};

// Comes after the language line in the info log, so expected lists append it last.
const wchar_t* const NoSaveGameLine = L"No save game available; creating new...";

class StateFactoryTest : public korvane::test::OnlineTest
{
protected:
	void SetUp() override
	{
		// The base goes first because it provides m_manager, which is used below.
		OnlineTest::SetUp();
		ASSERT_TRUE(m_database.valid());
		ASSERT_TRUE(m_manager->create());
		m_scriptManager = new script::ScriptManagerLua();
	}

	void TearDown() override
	{
		// Released in reverse order of SetUp: the online platform, set up first, goes last.
		m_scriptManager = nullptr;
		m_database.close();
		OnlineTest::TearDown();
	}

	void storeDescription()
	{
		// Two groups of ten levels, hence the 20 scores of a new save game. The description is
		// stored under the factory's fixed guid; without it create() returns no state.
		Ref<StaticGameInfo> description = makeDescription({ 10, 10 });
		m_database.store(L"Game/Description", description, nullptr, &VoxaStateFactory::StaticGameInfoGuid);
	}

	void storeDictionary(const std::wstring& language, const std::wstring& id, const std::wstring& text)
	{
		Ref<i18n::Dictionary> dictionary = new i18n::Dictionary();
		// One entry per dictionary: when its id is known afterwards, that dictionary was loaded.
		dictionary->set(id, text);
		m_database.store(L"I18N/" + language, dictionary);
	}

	Ref<palisar::Environment> environment(online::ISessionManager* sessionManager)
	{
		// A null session manager leaves out the online server altogether instead of wrapping null
		// in one.
		return new palisar::Environment(new Settings(), m_database.database, nullptr, nullptr,
			sessionManager ? new TestOnlineServer(sessionManager) : nullptr, nullptr, nullptr,
			new TestResourceServer(m_database.resourceManager), new TestScriptServer(m_scriptManager), nullptr);
	}

	//! The factory's result with the lines it wrote to the error, warning and info logs.
	Ref<palisar::IState> create(online::ISessionManager* sessionManager, const std::wstring& language = L"en", int32_t group = -1, int32_t level = -1)
	{
		// The captures end with this function, so their lines are copied into the members before
		// it returns.
		LogCapture errors;
		LogCapture warnings(log::warning);
		LogCapture info(log::info);
		Ref<VoxaStateFactory> factory = new VoxaStateFactory(group, level, language);
		Ref<palisar::IState> state = factory->create(environment(sessionManager));
		m_errors = errors.lines();
		m_warnings = warnings.lines();
		m_info = info.lines();
		return state;
	}

	korvane::test::TestDatabase m_database;
	Ref<script::ScriptManagerLua> m_scriptManager;
	// These three hold the lines of the latest create() only; copy them before calling it again if
	// both runs matter.
	std::vector<std::wstring> m_errors;
	std::vector<std::wstring> m_warnings;
	std::vector<std::wstring> m_info;
};

}

TEST_F(StateFactoryTest, MakesTheGameAndReturnsTheStartupState)
{
	storeDescription();
	storeDictionary(L"en", L"FACTORY_MAKES", L"made");
	Ref<VoxaSet> voxaSet = new VoxaSet();
	const Guid voxaSetGuid = m_database.store(L"Blocks/Set", voxaSet);

	Ref<StartupState> state = checkedCast<StartupState>(create(m_manager));
	ASSERT_TRUE(state);
	EXPECT_TRUE(m_errors.empty());
	EXPECT_TRUE(m_warnings.empty());
	EXPECT_EQ((std::vector<std::wstring>{ L"Got language code \"en\" from session manager", NoSaveGameLine }), m_info);
	// The second argument is what comes back for an unknown id, so "-" here would mean that the
	// dictionary was not loaded.
	EXPECT_EQ(L"made", i18n::I18N::getInstance().get(L"FACTORY_MAKES", L"-"));

	// The game environment over a new save game and the session with all eleven leaderboards.
	GameEnvironment* gameEnvironment = state->getGameEnvironment();
	ASSERT_TRUE(gameEnvironment && gameEnvironment->getSession() && gameEnvironment->getGameData());
	SaveGameData* saveGame = gameEnvironment->getGameData()->getSaveGameData();
	ASSERT_TRUE(saveGame);
	// Two groups of ten levels give 20 scores.
	EXPECT_EQ(20u, saveGame->m_score.size());
	EXPECT_EQ(-1, saveGame->m_currentLevel);
	// The total and the boards of clusters 1 to 10 make eleven.
	std::vector<std::wstring> boards = { L"LB_TOTAL_SCORE" };
	for (int32_t g = 1; g <= 10; ++g)
		boards.push_back(L"LB_CLUSTER_SCORE_" + core::toString(g));
	// Stops at the first board not there yet. The capture takes the error lines written during the
	// lookups.
	auto allFound = [&] {
		LogCapture pending;
		for (const std::wstring& board : boards)
		{
			if (!gameEnvironment->getSession()->getLeaderboard(board))
				return false;
		}
		return true;
	};
	// The boards arrive while frames run. The limit of 400 makes a board that never comes fail the
	// check below instead of hanging the test.
	for (int32_t i = 0; i < 400 && !allFound(); ++i)
		frames(1);
	EXPECT_TRUE(allFound());
	// Not written until a result improves.
	EXPECT_FALSE(SteamRemoteStorage()->FileExists("Halvorn"));

	// The script classes and the resource factories are in place.
	EXPECT_TRUE(m_scriptManager->findScriptClass(GameEntity::getClassTypeInfo()));
	EXPECT_TRUE(m_scriptManager->findScriptClass(PlayerEntity::getClassTypeInfo()));
	for (const TypeInfo* type : { &VoxaEntity::getClassTypeInfo(), &PickupEntity::getClassTypeInfo(), &LevelEntity::getClassTypeInfo(), &world::LayerEntity::getClassTypeInfo() })
	{
		Ref<script::IScriptClass> found = m_scriptManager->findScriptClass(*type);
		ASSERT_TRUE(found);
		// Compares addresses: the class found must export this very type, not a related one.
		EXPECT_EQ(type, &found->getExportType());
	}
	// Binding by guid needs a resource factory for VoxaSet, and this test adds none itself.
	resource::ResourceRef<VoxaSet> boundSet(voxaSetGuid);
	EXPECT_TRUE(m_database.resourceManager->bind(boundSet) && boundSet.validate());
}

TEST_F(StateFactoryTest, TheDictionaryComesFromTheSessionsLanguageThenTheCommandLines)
{
	storeDescription();
	storeDictionary(L"fr", L"LANGUAGE_FR", L"fr");
	storeDictionary(L"en", L"LANGUAGE_EN", L"en");
	storeDictionary(L"sv", L"LANGUAGE_SV", L"sv");
	struct Case
	{
		const char* name;
		const char* gameLanguage;	// the platform's language, null for none
		const wchar_t* language;	// "-n"
		const wchar_t* id;	// the entry that must be known afterwards; null for none
		std::vector<std::wstring> info;
		bool warned;
	};
	const Case cases[] = {
		{ "the session's own", "french", L"sv", L"LANGUAGE_FR", { L"Got language code \"fr\" from session manager" }, false },
		{ "none for the session's", "german", L"en", L"LANGUAGE_EN", { L"Got language code \"de\" from session manager" }, false },
		{ "no code from the session", nullptr, L"sv", L"LANGUAGE_SV", {}, false },
		{ "neither", "german", L"it", nullptr, { L"Got language code \"de\" from session manager" }, true },
	};
	for (const Case& c : cases)
	{
		// Both switches are set in every case, so nothing carries over from the case before.
		switches([&](steam::Switches& s) {
			s.noGameLanguage = c.gameLanguage == nullptr;
			s.gameLanguage = c.gameLanguage ? c.gameLanguage : "";
		});
		// A state is made even in the last case, where neither "de" nor "it" has a dictionary:
		// that costs a warning, not the game.
		EXPECT_TRUE(create(m_manager, c.language)) << c.name;
		std::vector<std::wstring> info = c.info;
		info.push_back(NoSaveGameLine);
		EXPECT_EQ(info, m_info) << c.name;
		EXPECT_EQ(c.warned ? std::vector<std::wstring>{ L"Unable to load dictionary; game will be unlocalized" } : std::vector<std::wstring>(), m_warnings) << c.name;
		if (c.id)
		{
			EXPECT_NE(L"-", i18n::I18N::getInstance().get(c.id, L"-")) << c.name;
		}
	}
	// Only the first case's dictionary and the fallbacks were read: fr never came for "sv".
	EXPECT_EQ(L"-", i18n::I18N::getInstance().get(L"LANGUAGE_DE", L"-"));
}

TEST_F(StateFactoryTest, FailuresReturnNoState)
{
	// Without a session manager nothing is made, not even the script classes.
	storeDescription();
	EXPECT_FALSE(create(nullptr));
	EXPECT_EQ(std::vector<std::wstring>{ L"No session manager; unable to continue" }, m_errors);
	// Must be checked before the next create(), which registers the classes in the same script
	// manager.
	EXPECT_FALSE(m_scriptManager->findScriptClass(GameEntity::getClassTypeInfo()));

	// No session: the script classes stay registered.
	Ref<SessionlessManager> sessionless = new SessionlessManager(m_manager);
	EXPECT_FALSE(create(sessionless));
	EXPECT_EQ(std::vector<std::wstring>{ L"Unable to create online session" }, m_errors);
	EXPECT_TRUE(m_scriptManager->findScriptClass(GameEntity::getClassTypeInfo()));
}

TEST_F(StateFactoryTest, WithoutTheGameDescriptionNoStateIsMade)
{
	// The dictionary is missing too, but that only warns; the description alone stops the factory.
	EXPECT_FALSE(create(m_manager));
	EXPECT_EQ(std::vector<std::wstring>{ L"Unable to read game description; unable to continue" }, m_errors);
}

TEST_F(StateFactoryTest, TheSaveGameIsReadByItsName)
{
	storeDescription();
	storeDictionary(L"en", L"SAVE_GAMES", L"saves");
	Ref<StaticGameInfo> description = makeDescription({ 10, 10 });
	{
		// Listed before and after the save game: neither is read.
		Ref<online::ISession> session = createSession();
		const wchar_t* const names[] = { L"Another", L"Halvorn", L"Other" };
		for (int32_t i = 0; i < 3; ++i)
		{
			Ref<SaveGameData> saveGame = description->createSaveGame();
			// The three files differ in this score: 100, 101 and 102. Reading 101 below proves
			// that "Halvorn" was taken, neither the first nor the last.
			saveGame->m_score[12] = 100 + i;
			ASSERT_TRUE(session->createSaveGame(names[i], saveGame));
		}
	}

	Ref<StartupState> state = checkedCast<StartupState>(create(m_manager, L"en", 3, 5));
	ASSERT_TRUE(state);
	EXPECT_EQ(101, state->getGameEnvironment()->getGameData()->getScore(12));
	// The line about a new save game is absent, since one was found.
	EXPECT_EQ(std::vector<std::wstring>{ L"Got language code \"en\" from session manager" }, m_info);
	EXPECT_TRUE(m_warnings.empty());

	// A stored file that cannot be read as a save game is kept aside, with a warning that says where.
	const char garbage[] = "not a save game";
	// Replaces the good save game of that name. The size counts the terminating zero, 16 bytes in
	// all, so the copy can be compared as a string later.
	ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Halvorn", garbage, int32(sizeof(garbage))));
	ASSERT_TRUE(create(m_manager));
	EXPECT_EQ(std::vector<std::wstring>{ L"Unable to read save game \"Halvorn\"; kept as \"Halvorn.damaged-1\", new progress starts" }, m_warnings);
	EXPECT_EQ(NoSaveGameLine, m_info.back());
	// Zero-filled, so a failed read leaves an empty string that cannot match.
	char kept[sizeof(garbage)] = {};
	EXPECT_EQ(int32(sizeof(garbage)), SteamRemoteStorage()->FileRead("Halvorn.damaged-1", kept, int32(sizeof(kept))));
	EXPECT_STREQ(garbage, kept);
}

TEST_F(StateFactoryTest, StartGroupAndLevelAreKeptAndChangeNothing)
{
	storeDescription();
	Ref<VoxaStateFactory> factory = new VoxaStateFactory(3, 5, L"en");
	EXPECT_EQ(3, factory->getStartGroup());
	EXPECT_EQ(5, factory->getStartLevel());
	Ref<StartupState> withOptions = checkedCast<StartupState>(create(m_manager, L"en", 3, 5));
	// Copied because the next create() overwrites m_info.
	const std::vector<std::wstring> infoWith = m_info;
	Ref<StartupState> without = checkedCast<StartupState>(create(m_manager));
	ASSERT_TRUE(withOptions && without);
	EXPECT_EQ(infoWith, m_info);
	// Comparing the serialized bytes covers every stored field at once. Both runs start from a new
	// save game, as the first one writes none to storage.
	EXPECT_EQ(binaryOf(withOptions->getGameEnvironment()->getGameData()->getSaveGameData()),
		binaryOf(without->getGameEnvironment()->getGameData()->getSaveGameData()));
}

}
