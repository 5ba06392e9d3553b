#pragma once

#include "Core/Ref.h"
#include "Framework/IOnlineServer.h"

namespace palisar
{

//! Creates the session manager the settings name ("Online.Type").
class OnlineServer : public IOnlineServer
{
	KORVANE_RTTI_CLASS;

public:
	OnlineServer();

	~OnlineServer() override;

	bool create(const korvane::Settings* settings);

	//! The session manager waits for stored statistics before the platform shuts down.
	void destroy() override;

	korvane::online::ISessionManager* getSessionManager() override { return m_sessionManager; }

private:
	korvane::Ref<korvane::online::ISessionManager> m_sessionManager;
};

}
