#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{
class Settings;
}

namespace palisar
{

class IEnvironment;

/*! Base of the eight servers. Besides what states ask of each server (its own interface), the
 * application drives every server through these operations; a server without one of them keeps
 * the default, which does nothing (and, for reconfigure, succeeds).
 */
class IServer : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Adds the server's resource factories to the environment's resource manager.
	virtual void createResourceFactories(IEnvironment* environment);

	//! Adds the server's entity factories to the world server's entity builder.
	virtual void createEntityFactories(IEnvironment* environment);

	//! Applies the settings again while running; false ends the run.
	virtual bool reconfigure(const korvane::Settings* settings);

	//! Gives up what the server made; the application calls it once, in its fixed order.
	virtual void destroy();
};

}
