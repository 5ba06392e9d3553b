#pragma once

#include <set>
#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::online
{

class ISession;
class IUser;

/*! The binding to one online platform, made by type name from the settings. Its update runs
 * once per frame on the main thread; the platform's answers arrive only there.
 */
class ISessionManager : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual bool create() = 0;

	virtual void destroy() = 0;

	//! The game language as an ISO 639-1 code (the dictionaries' names); empty when unknown.
	virtual std::wstring getLanguageCode() const = 0;

	virtual Ref<IUser> getCurrentUser() = 0;

	//! A session that finds the named leaderboards; it takes the place of any earlier session.
	virtual Ref<ISession> createSession(IUser* user, const std::set<std::wstring>& leaderboards) = 0;

	virtual bool update() = 0;
};

}
