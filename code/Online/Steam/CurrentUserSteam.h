#pragma once

#include "Online/IUser.h"

namespace korvane::online
{

//! The user signed in to the platform.
class CurrentUserSteam : public IUser
{
	KORVANE_RTTI_CLASS;

public:
	std::wstring getName() const override;

	//! Appends each immediate friend with a valid identifier; true also without friends.
	bool getFriends(RefArray<IUser>& outFriends) const override;
};

}
