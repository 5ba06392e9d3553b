#pragma once

#include "Core/Ref.h"

namespace korvane::online
{
class ISession;
}

// Reading and writing the save game through the online session's remote storage, where it is
// kept in the binary form under the save name.
namespace game
{

class SaveGameData;
class StaticGameInfo;

extern const wchar_t* const SaveGameName;

/*! The save game stored under the save name; other entries the session lists are not read.
 * Only a "game.SaveGameData" is read from the file; without one (nothing stored, the list
 * failed, or the file is damaged, truncated or foreign) a new one is made by the description,
 * after the info line saying so. A damaged file is first moved aside under a free name, with a
 * warning naming it, so that the next stored result does not replace it.
 */
korvane::Ref<SaveGameData> loadSaveGame(korvane::online::ISession* session, const StaticGameInfo* staticGameInfo);

//! Writes the save game under the save name; false after the error line when it cannot.
bool storeSaveGame(korvane::online::ISession* session, SaveGameData* saveGame);

}
