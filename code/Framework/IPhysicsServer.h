#pragma once

#include "Framework/IServer.h"

namespace korvane::physics
{
class PhysicsManager;
}

namespace palisar
{

//! Physics: the physics manager the settings name, stepped at 1/60 s.
class IPhysicsServer : public IServer
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::physics::PhysicsManager* getPhysicsManager() = 0;
};

}
