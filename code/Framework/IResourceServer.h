#pragma once

#include "Framework/IServer.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace palisar
{

//! Resources: the one resource manager every server registers its factories with.
class IResourceServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::resource::IResourceManager* getResourceManager() = 0;
};

}
