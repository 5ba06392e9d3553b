/*
 * Looks up a friend's name by Steam identifier on each call, keeping no state but that identifier.
 */
#include "Core/Misc/String.h"
#include "Online/Steam/FriendUserSteam.h"
#include "Platform/Steam/SteamApi.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.FriendUserSteam", FriendUserSteam, IUser)

FriendUserSteam::FriendUserSteam(uint64_t steamId)
:	m_steamId(steamId)
{
}

std::wstring FriendUserSteam::getName() const
{
	const char* name = SteamFriends()->GetFriendPersonaName(CSteamID(m_steamId));
	// A null name becomes an empty string.
	return core::narrowToWide(name ? name : "");
}

bool FriendUserSteam::getFriends(RefArray<IUser>& outFriends) const
{
	return false;
}

}
