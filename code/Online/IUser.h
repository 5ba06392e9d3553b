#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::online
{

//! A user of the online platform: the signed-in user or one of their friends.
class IUser : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual std::wstring getName() const = 0;

	//! Appends the user's friends; false when the platform cannot tell (for a friend's friends).
	virtual bool getFriends(RefArray<IUser>& outFriends) const = 0;
};

}
