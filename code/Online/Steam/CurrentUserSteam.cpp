/*
 * Asks Steam for the signed-in user's name and friends on each call; nothing is cached, so a later
 * call can answer differently.
 */
#include "Core/Misc/String.h"
#include "Online/Steam/CurrentUserSteam.h"
#include "Online/Steam/FriendUserSteam.h"
#include "Platform/Steam/SteamApi.h"

namespace korvane::online
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.online.CurrentUserSteam", CurrentUserSteam, IUser)

std::wstring CurrentUserSteam::getName() const
{
	const char* name = SteamFriends()->GetPersonaName();
	return core::narrowToWide(name ? name : "");
}

bool CurrentUserSteam::getFriends(RefArray<IUser>& outFriends) const
{
	// Count and index lookup must use the same flag, or the indices would refer to another list.
	const int count = SteamFriends()->GetFriendCount(k_EFriendFlagImmediate);
	for (int i = 0; i < count; ++i)
	{
		const CSteamID id = SteamFriends()->GetFriendByIndex(i, k_EFriendFlagImmediate);
		if (id.IsValid())
			outFriends.push_back(new FriendUserSteam(id.ConvertToUint64()));
	}
	return true;
}

}
