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
	RefArray<online::ISaveGame> saveGames;
	const bool listed = session && session->getAvailableSaveGames(saveGames);
	if (listed && !saveGames.empty())
	{
		const online::ISaveGame* last = saveGames[saveGames.size() - 1];
		if (last)
		{
			Ref<SaveGameData> saveGame = checkedCast<SaveGameData>(last->getAttachment(SaveGameData::getClassTypeInfo()));
			if (saveGame)
				return saveGame;
		}
		// The stored one may only have failed to read this time: say that it will be replaced.
		log::warning << L"Unable to read stored save game; it is replaced when a level result improves" << Endl;
	}
	else if (session && !listed)
		log::warning << L"Unable to list stored save games; a stored one is replaced when a level result improves" << Endl;
	log::info << L"No save game available; creating new..." << Endl;
	return staticGameInfo ? staticGameInfo->createSaveGame() : Ref<SaveGameData>(new SaveGameData());
}

bool storeSaveGame(online::ISession* session, SaveGameData* saveGame)
{
	if (!session || !session->createSaveGame(SaveGameName, saveGame))
	{
		log::error << L"Unable to create save game" << Endl;
		return false;
	}
	return true;
}

}
