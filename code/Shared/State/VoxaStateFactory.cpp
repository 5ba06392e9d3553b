/*
 * Turns an environment into the game's first state, with the steps of create feeding one another:
 * the session manager gives the language and the session, the session and the static description
 * give the save game, and the results meet in the GameEnvironment that the entity factory and
 * StartupState share. Three things are indispensable, and without one of them create logs an error
 * and returns null: the session manager, the game description and the session. A missing
 * dictionary, script manager, entity builder or resource manager only leaves its own step out.
 */
#include <set>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Framework/IAudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IOnlineServer.h"
#include "Framework/IPhysicsServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/IScriptServer.h"
#include "Framework/IWorldServer.h"
#include "I18n/Dictionary.h"
#include "I18n/I18N.h"
#include "Online/ISession.h"
#include "Online/ISessionManager.h"
#include "Online/IUser.h"
#include "Resource/IResourceManager.h"
#include "World/Entity/IEntityBuilder.h"
#include "Shared/Data/DynamicGameData.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/SaveGameStorage.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/EntityFactory.h"
#include "Shared/Entity/GameEntity.h"
#include "Shared/Entity/LayerEntity.h"
#include "Shared/Entity/PickupEntity.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/GameTypes.h"
#include "Shared/Level/LevelEntity.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "Shared/Resources/LevelEntityDataResourceFactory.h"
#include "Shared/Resources/LevelSceneDataResourceFactory.h"
#include "Shared/Resources/VoxaSetResourceFactory.h"
#include "Shared/State/StartupState.h"
#include "Shared/State/VoxaStateFactory.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.VoxaStateFactory", VoxaStateFactory, palisar::IStateFactory)

const Guid VoxaStateFactory::StaticGameInfoGuid(L"{26CFD19E-59F5-2D45-9FA3-80E386BE2C7D}");

namespace
{

// The language L"de" gives the path I18N/de. Without a database the answer is null, which
// loadDictionary treats like a language that was not found.
Ref<db::Instance> findDictionary(db::Database* database, const std::wstring& language)
{
	return database ? database->getInstanceByPath(L"I18N/" + language) : nullptr;
}

//! The session's language first, then the command line's; texts already known stay.
void loadDictionary(db::Database* database, online::ISessionManager* sessionManager, const std::wstring& language)
{
	Ref<db::Instance> instance;
	const std::wstring sessionLanguage = sessionManager->getLanguageCode();
	if (!sessionLanguage.empty())
	{
		log::info << L"Got language code \"" << sessionLanguage << L"\" from session manager" << Endl;
		instance = findDictionary(database, sessionLanguage);
	}
	// Also reached when the session named a language that has no entry, not only when it named
	// none. An entry that is found but cannot be read as a Dictionary brings no second try.
	if (!instance)
		instance = findDictionary(database, language);
	if (!instance)
	{
		log::warning << L"Unable to load dictionary; game will be unlocalized" << Endl;
		return;
	}
	if (Ref<i18n::Dictionary> dictionary = instance->getObject<i18n::Dictionary>())
		i18n::I18N::getInstance().merge(dictionary);
}

// Called only when there is a manager, so the pointer is passed on unchecked.
void registerScriptClasses(script::IScriptManager* scriptManager)
{
	registerGameContextClass(scriptManager);
	registerMovementStateClass(scriptManager);
	registerGameEntityClass(scriptManager);
	registerVoxaEntityClass(scriptManager);
	registerPickupEntityClass(scriptManager);
	registerPlayerEntityClass(scriptManager);
	registerLevelEntityClass(scriptManager);
	world::registerLayerEntityClass(scriptManager);
}

std::set<std::wstring> leaderboardNames()
{
	// Eleven names in all: LB_CLUSTER_SCORE_1 to LB_CLUSTER_SCORE_10 and the total. The set sorts
	// them as text, so the name ending in 10 comes before the one ending in 2.
	std::set<std::wstring> names;
	for (int32_t group = 1; group <= 10; ++group)
		names.insert(L"LB_CLUSTER_SCORE_" + core::toString(group));
	names.insert(L"LB_TOTAL_SCORE");
	return names;
}

}

// The parameters come group first, the members level first. Both are int32_t, so a call with the
// two swapped still compiles.
VoxaStateFactory::VoxaStateFactory(int32_t startGroup, int32_t startLevel, const std::wstring& language)
:	m_startLevel(startLevel)
,	m_startGroup(startGroup)
,	m_language(language)
{
}

Ref<palisar::IState> VoxaStateFactory::create(palisar::IEnvironment* environment)
{
	registerGameTypes();

	// The environment itself must not be null; the database and the servers it returns may be, and
	// each is tested before use.
	db::Database* database = environment->getDatabase();
	palisar::IOnlineServer* onlineServer = environment->getOnlineServer();
	online::ISessionManager* sessionManager = onlineServer ? onlineServer->getSessionManager() : nullptr;
	if (!sessionManager)
	{
		log::error << L"No session manager; unable to continue" << Endl;
		return nullptr;
	}

	// Only after the check above, since loadDictionary calls the session manager without testing
	// it.
	loadDictionary(database, sessionManager, m_language);

	palisar::IScriptServer* scriptServer = environment->getScriptServer();
	if (script::IScriptManager* scriptManager = scriptServer ? scriptServer->getScriptManager() : nullptr)
		registerScriptClasses(scriptManager);

	// The game cannot run without its description.
	Ref<StaticGameInfo> staticGameInfo = database ? database->getObjectReadOnly<StaticGameInfo>(StaticGameInfoGuid) : nullptr;
	// Tested before the session is created, so a missing description leaves no session behind.
	if (!staticGameInfo)
	{
		log::error << L"Unable to read game description; unable to continue" << Endl;
		return nullptr;
	}

	// The session has to exist before the save game, which is loaded through it.
	Ref<online::IUser> user = sessionManager->getCurrentUser();
	Ref<online::ISession> session = sessionManager->createSession(user, leaderboardNames());
	if (!session)
	{
		log::error << L"Unable to create online session" << Endl;
		return nullptr;
	}

	// Written only when a level result improves.
	Ref<SaveGameData> saveGame = loadSaveGame(session, staticGameInfo);
	Ref<DynamicGameData> gameData = new DynamicGameData(saveGame, staticGameInfo);
	// The entity factory and the start-up state get this same object, so both work on the same
	// level results.
	Ref<GameEnvironment> gameEnvironment = new GameEnvironment(staticGameInfo, gameData, session);

	palisar::IResourceServer* resourceServer = environment->getResourceServer();
	resource::IResourceManager* resourceManager = resourceServer ? resourceServer->getResourceManager() : nullptr;
	palisar::IWorldServer* worldServer = environment->getWorldServer();
	if (world::IEntityBuilder* entityBuilder = worldServer ? worldServer->getEntityBuilder() : nullptr)
	{
		palisar::IRenderServer* renderServer = environment->getRenderServer();
		palisar::IAudioServer* audioServer = environment->getAudioServer();
		palisar::IPhysicsServer* physicsServer = environment->getPhysicsServer();
		// Each server may be absent on its own; the factory then gets null for whatever that
		// server would have supplied. A missing audio server costs it two arguments, the sound
		// system and the surround environment.
		entityBuilder->addFactory(new EntityFactory(
			resourceManager,
			renderServer ? renderServer->getRenderSystem() : nullptr,
			audioServer ? audioServer->getSoundSystem() : nullptr,
			audioServer ? audioServer->getSurroundEnvironment() : nullptr,
			physicsServer ? physicsServer->getPhysicsManager() : nullptr,
			gameEnvironment
		));
	}

	if (resourceManager)
	{
		// The database cannot be null here: without one staticGameInfo would have been null and
		// create would have returned.
		resourceManager->addFactory(new VoxaSetResourceFactory(database));
		resourceManager->addFactory(new LevelSceneDataResourceFactory(database));
		resourceManager->addFactory(new LevelEntityDataResourceFactory(database));
	}

	return new StartupState(environment, gameEnvironment);
}

}
