#pragma once

#include <cstdint>
#include "Online/IUser.h"

namespace korvane::online
{

//! A friend of the signed-in user, known by their platform identifier.
class FriendUserSteam : public IUser
{
	KORVANE_RTTI_CLASS;

public:
	explicit FriendUserSteam(uint64_t steamId);

	std::wstring getName() const override;

	//! The platform does not tell a friend's friends: false, nothing appended.
	bool getFriends(RefArray<IUser>& outFriends) const override;

	uint64_t getSteamId() const { return m_steamId; }

private:
	uint64_t m_steamId;
};

}
