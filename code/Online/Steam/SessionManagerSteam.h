#pragma once

#include "Online/ISessionManager.h"

namespace korvane::online
{

class CurrentUserSteam;
class SessionSteam;

/*! The binding to Steamworks, created by its type name. Its update runs the platform's
 * callbacks once per frame; that is where every answer of the platform arrives.
 */
class SessionManagerSteam : public ISessionManager
{
	KORVANE_RTTI_CLASS;

public:
	SessionManagerSteam();

	~SessionManagerSteam() override;

	bool create() override;

	//! Destroys the session (waiting for its last store) and shuts the platform down.
	void destroy() override;

	//! The platform's game language mapped, ignoring case: english "en", french "fr", german
	//! "de", italian "it", spanish "es", swedish "se"; any other logs an error and gives "".
	std::wstring getLanguageCode() const override;

	Ref<IUser> getCurrentUser() override;

	//! The user argument is not used: a session is always the current user's. A session held
	//! before is destroyed first, so its unsent changes still reach the platform.
	Ref<ISession> createSession(IUser* user, const std::set<std::wstring>& leaderboards) override;

	bool update() override;

private:
	Ref<CurrentUserSteam> m_currentUser;
	Ref<SessionSteam> m_session;
};

}
