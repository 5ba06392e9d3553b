#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

class ISerializable;

}

namespace korvane::online
{

class ILeaderboard;
class ISaveGame;
class IUser;

/*! The game's session with the online platform: achievements, statistics, leaderboards and
 * save games of one user. Achievement and statistic ids and leaderboard names are the keys the
 * game configured on the platform.
 */
class ISession : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Ends the session; changes still unsent are handed to the platform first.
	virtual void destroy() = 0;

	virtual bool isConnected() const = 0;

	virtual Ref<IUser> getUser() const = 0;

	virtual bool rewardAchievement(const std::wstring& achievementId) = 0;

	virtual bool withdrawAchievement(const std::wstring& achievementId) = 0;

	virtual Ref<ILeaderboard> getLeaderboard(const std::wstring& name) = 0;

	virtual bool setStatValue(const std::wstring& statId, float value) = 0;

	//! Writes the value only when it answers true.
	virtual bool getStatValue(const std::wstring& statId, float& outValue) = 0;

	virtual Ref<ISaveGame> createSaveGame(const std::wstring& name, ISerializable* attachment) = 0;

	//! Appends every save game present.
	virtual bool getAvailableSaveGames(RefArray<ISaveGame>& outSaveGames) const = 0;

	/*! Moves the stored save game of that name, unread, to a free name (the name followed by
	 * ".damaged-" and a number), so that a new one of that name does not replace it. False when
	 * there is nothing stored to keep (no file or an empty one) or it cannot be moved.
	 */
	virtual bool keepSaveGameAside(const std::wstring& name, std::wstring& outKeptAs) = 0;
};

}
