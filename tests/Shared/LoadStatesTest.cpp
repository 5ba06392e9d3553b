#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>
#include "Common/LogCapture.h"
#include "Common/TestDatabase.h"
#include "Core/Settings/Settings.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"
#include "Flash/FlashMovie.h"
#include "Framework/Environment.h"
#include "Resource/IResourceFactory.h"
#include "Scene/Scene.h"
#include "Script/ScriptStopScope.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/LevelGroup.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Music/MusicPlayer.h"
#include "Shared/Parameters.h"
#include "Shared/State/FrontEnd.h"
#include "Shared/State/FrontEndState.h"
#include "Shared/State/LoadState.h"
#include "Shared/State/StartupState.h"
#include "Shared/State/UnloadState.h"
#include "Sound/SoundSystem.h"
#include "Sound/SoundTestObjects.h"
#include "PlayerTestSupport.h"
#include "SharedTestSupport.h"
#include "StateMachine.h"

namespace game::test
{
namespace
{

//! Serves scenes and movies as nothing, noting which GUID was asked for on which thread.
class NotingFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &scene::Scene::getClassTypeInfo(), &flash::FlashMovie::getClassTypeInfo() }; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		Thread* thread = ThreadManager::getInstance().getCurrentThread();
		note(guid.format() + L" " + (thread ? thread->getName() : L"?"));
		stopScope = script::ScriptStopScope::current();
		// Holds the loader until its state asks it to stop.
		if (blockUntilStopped && thread && thread->getName() == L"Loader")
		{
			while (!thread->stopped())
				std::this_thread::yield();
			note(L"stopped");
		}
		return nullptr;
	}

	std::vector<std::wstring> noted() const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		return requests;
	}

	void note(const std::wstring& line) const
	{
		std::lock_guard<std::mutex> lock(m_lock);
		requests.push_back(line);
	}

	mutable std::vector<std::wstring> requests;
	std::atomic<bool> blockUntilStopped{ false };
	//! The script stop scope entered where the last resource was made.
	mutable std::atomic<script::ScriptStopScope*> stopScope{ nullptr };

private:
	mutable std::mutex m_lock;
};

class LoadStatesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_database.valid());
		m_factory = new NotingFactory();
		m_database.resourceManager->addFactory(m_factory);
		m_description = makeDescription({ 10, 10 });
		m_saveGame = m_description->createSaveGame();
		m_gameEnvironment = new GameEnvironment(m_description, new DynamicGameData(m_saveGame, m_description), nullptr);
		m_environment = new palisar::Environment(new Settings(), m_database.database, nullptr, nullptr, nullptr, nullptr, nullptr,
			new TestResourceServer(m_database.resourceManager), nullptr, nullptr);
	}

	void TearDown() override { m_database.close(); }

	//! Frames until a state change is pending, at most `ceiling`.
	int32_t framesUntilPending(StateMachine& machine, int32_t ceiling)
	{
		for (int32_t i = 1; i <= ceiling; ++i)
		{
			machine.frame();
			if (machine.manager->getPending())
				return i;
		}
		return -1;
	}

	korvane::test::TestDatabase m_database;
	Ref<NotingFactory> m_factory;
	Ref<StaticGameInfo> m_description;
	Ref<SaveGameData> m_saveGame;
	Ref<GameEnvironment> m_gameEnvironment;
	Ref<palisar::Environment> m_environment;
};

}

TEST_F(LoadStatesTest, TheStartupStateHandsOverOnItsFirstUpdate)
{
	// The first front end of the run plays the intro.
	StateMachine machine;
	Ref<StartupState> startup = new StartupState(m_environment, m_gameEnvironment);
	machine.start(startup);
	EXPECT_EQ(1, startup->build(0, machine.info));
	EXPECT_EQ(1, framesUntilPending(machine, 1));
	Ref<FrontEndState> next = checkedCast<FrontEndState>(machine.manager->getPending());
	ASSERT_TRUE(next);
	EXPECT_TRUE(next->isIntro());
}

TEST_F(LoadStatesTest, TheUnloadStateFlushesLoadsTheFrontEndAndWaitsForTheFadeOut)
{
	Ref<resource::IResourceHandle> held = m_database.resourceManager->bindHandle<scene::Scene>(guidOf(77));
	ASSERT_TRUE(held);
	ASSERT_EQ(1u, m_factory->noted().size());

	StateMachine machine;
	Ref<UnloadState> unload = new UnloadState(m_environment, m_gameEnvironment);
	LogCapture errors;
	machine.start(unload);
	// No loading movie in this database.
	ASSERT_FALSE(errors.lines().empty());
	EXPECT_EQ(L"Unable to bind Flash movie", errors.lines().back());

	const int32_t frames = framesUntilPending(machine, 100000);
	ASSERT_GT(frames, 0);
	// Both were bound on the loader thread, after the loading movie was asked for on this one.
	const std::vector<std::wstring> noted = m_factory->noted();
	ASSERT_GE(noted.size(), 3u);
	EXPECT_EQ(FrontEndSceneGuid.format() + L" Loader", noted[noted.size() - 2]);
	EXPECT_EQ(FrontEndMenuMovieGuid.format() + L" Loader", noted.back());
	// A front end without the intro.
	Ref<FrontEndState> frontEnd = checkedCast<FrontEndState>(machine.manager->getPending());
	ASSERT_TRUE(frontEnd);
	EXPECT_FALSE(frontEnd->isIntro());
}

TEST_F(LoadStatesTest, ALevelThatCannotBeBuiltGoesBackThroughTheUnloadState)
{
	StateMachine machine;
	Ref<LoadState> load = new LoadState(m_environment, m_gameEnvironment, new Parameters(), false, levelGuid(1, 2));
	LogCapture errors;
	machine.start(load);
	const int32_t frames = framesUntilPending(machine, 100000);
	ASSERT_GT(frames, 0);
	EXPECT_TRUE(checkedCast<UnloadState>(machine.manager->getPending()));
	// The loader has ended: the steps go on.
	EXPECT_FALSE(machine.control.getPause());
	const std::vector<std::wstring> lines = errors.lines();
	EXPECT_EQ(1, std::count(lines.begin(), lines.end(), L"Unable to bind Flash movie"));
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(L"Unable to load scene", lines.back());
	// The theme's scene was asked for on the loader thread.
	const std::vector<std::wstring> noted = m_factory->noted();
	EXPECT_NE(noted.end(), std::find(noted.begin(), noted.end(), load->getThemeSceneGuid().format() + L" Loader"));
}

TEST_F(LoadStatesTest, TheLoaderMakesTheLevelInTheStopScopeOfItsScripts)
{
	// Handed on by the game state when the level is tried again; else the load state's own.
	const Ref<script::ScriptStopScope> stops = new script::ScriptStopScope();
	Ref<LoadState> again = new LoadState(m_environment, m_gameEnvironment, new Parameters(), false, levelGuid(1, 2), nullptr, stops);
	Ref<LoadState> first = new LoadState(m_environment, m_gameEnvironment, new Parameters(), false, levelGuid(1, 2));
	EXPECT_EQ(stops, again->getScriptStops());
	ASSERT_TRUE(first->getScriptStops());
	EXPECT_NE(stops, first->getScriptStops());

	StateMachine machine;
	LogCapture errors;
	machine.start(again);
	ASSERT_GT(framesUntilPending(machine, 100000), 0);
	EXPECT_EQ(stops.ptr(), m_factory->stopScope.load());
	EXPECT_FALSE(script::ScriptStopScope::current());
}

TEST_F(LoadStatesTest, LeavingWhileTheLoaderRunsJoinsItFirst)
{
	m_factory->blockUntilStopped = true;
	StateMachine machine;
	Ref<LoadState> load = new LoadState(m_environment, m_gameEnvironment, new Parameters(), false, levelGuid(1, 2));
	LogCapture errors;
	machine.start(load);
	machine.frame();
	// While the loader makes the level no physics step runs: the world's steps are held.
	EXPECT_TRUE(machine.control.getPause());
	// The loader is held in its first bind; leaving stops it and waits for it.
	machine.manager->destroy();
	const std::vector<std::wstring> noted = m_factory->noted();
	ASSERT_FALSE(noted.empty());
	EXPECT_EQ(L"stopped", noted.back());
	EXPECT_FALSE(machine.manager->getPending());
}

}

namespace game::test
{

TEST_F(LoadStatesTest, TheLoadStateStartsTheGroupsMusicOnThePlayerItIsGivenOrMakes)
{
	GameInfo* gameInfo = m_description->getGameInfo();
	using Track = resource::ResourceRef<sound::Sound>;
	gameInfo->m_levelGroups[1]->m_musicResources = { MusicResource(Track(guidOf(801)), Track(guidOf(802))),
		MusicResource(Track(guidOf(803)), Track(guidOf(804))) };
	m_saveGame->m_musicVolume = 0.5f;
	m_saveGame->m_ambientVolume = 0.8f;
	const Guid level = levelGuid(1, 2);
	Ref<sound::SoundSystem> soundSystem = new sound::SoundSystem(new sound::test::CaptureDriver());
	sound::SoundSystemCreateDesc desc = testSoundDesc(4);
	ASSERT_TRUE(soundSystem->create(desc));
	m_environment = new palisar::Environment(new Settings(), m_database.database, new TestAudioServer(soundSystem, nullptr), nullptr, nullptr,
		nullptr, nullptr, new TestResourceServer(m_database.resourceManager), nullptr, nullptr);

	struct Case
	{
		const char* name;
		Ref<MusicPlayer> given;
	};
	const Case cases[] = { { "made", nullptr }, { "given", new MusicPlayer(m_environment) } };
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		StateMachine machine;
		Ref<LoadState> load = new LoadState(m_environment, m_gameEnvironment, new Parameters(), false, level, c.given);
		MusicPlayer* player = load->getMusicPlayer();
		ASSERT_TRUE(player);
		if (c.given)
		{
			EXPECT_EQ(c.given, player);
		}
		// The group's first pair, the save game's music volume, the theme's ambience at its volume times the save game's.
		EXPECT_EQ(guidOf(801), player->getTracks().first.getGuid());
		EXPECT_EQ(guidOf(802), player->getTracks().second.getGuid());
		EXPECT_EQ(0.5f, player->getMusicVolume());
		EXPECT_FLOAT_EQ(0.8f * m_gameEnvironment->getThemeAmbientVolume(level), player->getAmbientVolume());

		// Entering fades over to the second track in one second.
		LogCapture errors;
		player->setCrossfadeWeight(1.0f, 0.0f);
		machine.start(load);
		EXPECT_EQ(0.0f, player->getCrossfade().target);
		EXPECT_EQ(1.0f, player->getCrossfade().duration);
		EXPECT_EQ(1.0f, player->getCrossfade().current);
		machine.manager->destroy();
	}
	soundSystem->destroy();
}

}
