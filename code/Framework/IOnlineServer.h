#pragma once

#include "Framework/IServer.h"

namespace korvane::online
{
class ISessionManager;
}

namespace palisar
{

//! The online platform: the session manager the settings name.
class IOnlineServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::online::ISessionManager* getSessionManager() = 0;
};

}
