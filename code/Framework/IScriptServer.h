#pragma once

#include "Framework/IServer.h"

namespace korvane::script
{
class IScriptManager;
}

namespace palisar
{

//! Scripts: the script manager the settings name.
class IScriptServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::script::IScriptManager* getScriptManager() = 0;
};

}
