/*
 * Starts and stops the Steam API, maps its language names to the game's codes, and holds the
 * current user and at most one session. create must succeed first, since the other calls rely on
 * the API it starts. Each frame, update steps the session and then runs the callbacks, so an
 * answer to a request just made can come in the same frame at the earliest.
 */
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Online/Steam/CurrentUserSteam.h"
#include "Online/Steam/SessionManagerSteam.h"
#include "Online/Steam/SessionSteam.h"
#include "Platform/Steam/SteamApi.h"

namespace korvane::online
{
namespace
{

struct LanguageCode
{
	const wchar_t* language;
	const wchar_t* code;
};

// Swedish is "se", not "sv": the game's dictionaries are stored under these codes.
const LanguageCode LanguageCodes[] =
{
	{ L"english", L"en" },
	{ L"french", L"fr" },
	{ L"german", L"de" },
	{ L"italian", L"it" },
	{ L"spanish", L"es" },
	{ L"swedish", L"se" }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.online.SessionManagerSteam", 0, SessionManagerSteam, ISessionManager)

SessionManagerSteam::SessionManagerSteam() = default;

SessionManagerSteam::~SessionManagerSteam() = default;

bool SessionManagerSteam::create()
{
	if (!SteamAPI_Init())
	{
		log::error << L"Unable to initialize Steam API" << Endl;
		return false;
	}
	// Crash reports through the platform hang off Windows' structured exceptions, which do not
	// exist here; crashes go to the system's own core dumps instead.
	m_currentUser = new CurrentUserSteam();
	return true;
}

void SessionManagerSteam::destroy()
{
	// The session goes before the shutdown, because its destroy still runs Steam callbacks while
	// it waits for answers.
	if (m_session)
	{
		m_session->destroy();
		m_session = nullptr;
	}
	m_currentUser = nullptr;
	SteamAPI_Shutdown();
}

std::wstring SessionManagerSteam::getLanguageCode() const
{
	const char* platformLanguage = SteamApps()->GetCurrentGameLanguage();
	if (!platformLanguage)
		return std::wstring();

	const std::wstring language = core::narrowToWide(platformLanguage);
	for (const LanguageCode& entry : LanguageCodes)
	{
		if (core::compareIgnoreCase(language, entry.language) == 0)
			return entry.code;
	}

	log::error << L"Session steam; unable to map language \"" << language << L"\" to ISO 639-1 code" << Endl;
	return std::wstring();
}

Ref<IUser> SessionManagerSteam::getCurrentUser()
{
	// Null before create has succeeded and again after destroy.
	return m_currentUser;
}

Ref<ISession> SessionManagerSteam::createSession(IUser* user, const std::set<std::wstring>& leaderboards)
{
	if (m_session)
	{
		// Dropping the reference would not be enough: a caller may still hold the old session, and
		// only destroy sends its changes.
		m_session->destroy();
		m_session = nullptr;
	}
	m_session = new SessionSteam(m_currentUser, leaderboards);
	return m_session;
}

bool SessionManagerSteam::update()
{
	// The session's update answers false once its holder has destroyed it; the manager then lets
	// go of it too.
	if (m_session && !m_session->update())
		m_session = nullptr;
	// Runs without a session as well, and after the session's step, which may have issued new
	// requests.
	SteamAPI_RunCallbacks();
	return true;
}

}
