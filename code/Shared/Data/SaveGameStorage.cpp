/*
 * Loads and stores the player's progress through the online session. Loading lists the stored
 * entries, picks one by name and asks for its content as SaveGameData; when any step fails, it
 * falls through to making a new object. Storing uses the same name, so the next load finds what
 * was written.
 */
#include "Core/Log/Log.h"
#include "Core/RefArray.h"
#include "Online/ISaveGame.h"
#include "Online/ISession.h"
#include "Shared/Data/SaveGameData.h"
#include "Shared/Data/SaveGameStorage.h"
#include "Shared/Data/StaticGameInfo.h"

namespace game
{

using namespace korvane;

const wchar_t* const SaveGameName = L"Halvorn";

Ref<SaveGameData> loadSaveGame(online::ISession* session, const StaticGameInfo* staticGameInfo)
{
	// Only the save game's own name is read: other files beside it are none of the game's.
	RefArray<online::ISaveGame> saveGames;
	const bool listed = session && session->getAvailableSaveGames(saveGames);
	const online::ISaveGame* stored = nullptr;
	for (const online::ISaveGame* saveGame : saveGames)
	{
		// The loop runs on after a match, so the last entry of this name is used. The raw pointer
		// stays valid because saveGames holds the entries until the function returns.
		if (saveGame && saveGame->getName() == SaveGameName)
			stored = saveGame;
	}
	if (stored)
	{
		if (Ref<SaveGameData> saveGame = checkedCast<SaveGameData>(stored->getAttachment(SaveGameData::getClassTypeInfo())))
			return saveGame;
		// The player's progress may still be recovered from it: it is moved aside, not replaced.
		std::wstring keptAs;
		// A stored entry can only come from a session's list, so the session is not null here.
		if (session->keepSaveGameAside(SaveGameName, keptAs))
			log::warning << L"Unable to read save game \"" << SaveGameName << L"\"; kept as \"" << keptAs << L"\", new progress starts" << Endl;
		else
			log::warning << L"Unable to read save game \"" << SaveGameName << L"\"; it is replaced when a level result improves" << Endl;
	}
	else if (session && !listed)
		log::warning << L"Unable to list stored save games; a stored one is replaced when a level result improves" << Endl;
	log::info << L"No save game available; creating new..." << Endl;
	return staticGameInfo ? staticGameInfo->createSaveGame() : Ref<SaveGameData>(new SaveGameData());
}

bool storeSaveGame(online::ISession* session, SaveGameData* saveGame)
{
	// A null session takes the same path as a failed write.
	if (!session || !session->createSaveGame(SaveGameName, saveGame))
	{
		log::error << L"Unable to create save game" << Endl;
		return false;
	}
	return true;
}

}
