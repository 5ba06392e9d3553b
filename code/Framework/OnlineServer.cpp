/*
 * Creates the session manager whose type the settings name and holds it until destroy.
 */
#include "Framework/OnlineServer.h"

#include "Core/Log/Log.h"
#include "Core/Settings/Settings.h"
#include "Framework/CreateByName.h"
#include "Framework/SettingsKeys.h"
#include "Online/ISessionManager.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.OnlineServer", OnlineServer, IOnlineServer)

OnlineServer::OnlineServer() = default;

OnlineServer::~OnlineServer() = default;

bool OnlineServer::create(const Settings* settings)
{
	if (!settings)
		return false;
	Ref<online::ISessionManager> sessionManager = createByName<online::ISessionManager>(keys::OnlineType.read(*settings));
	if (!sessionManager)
		return false;
	if (!sessionManager->create())
	{
		log::error << L"Online server failed; unable to create session manager" << Endl;
		return false;
	}
	// Kept only once its own create has succeeded, so a failed first start leaves destroy nothing
	// to shut down.
	m_sessionManager = sessionManager;
	return true;
}

void OnlineServer::destroy()
{
	if (m_sessionManager)
	{
		// The manager shuts down while still referenced; clearing the member then makes a repeated
		// destroy do nothing.
		m_sessionManager->destroy();
		m_sessionManager = nullptr;
	}
}

}
