#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{
class Settings;
}

namespace korvane::db
{
class Database;
}

namespace palisar
{

class IAudioServer;
class IInputServer;
class IOnlineServer;
class IPhysicsServer;
class IRenderServer;
class IResourceServer;
class IScriptServer;
class IWorldServer;

/*! What the framework hands to the state factory and through it to every state: the settings,
 * the asset database and the servers. Getters add no reference.
 */
class IEnvironment : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::db::Database* getDatabase() = 0;

	virtual IAudioServer* getAudioServer() = 0;

	virtual IInputServer* getInputServer() = 0;

	virtual IOnlineServer* getOnlineServer() = 0;

	virtual IPhysicsServer* getPhysicsServer() = 0;

	virtual IRenderServer* getRenderServer() = 0;

	virtual IResourceServer* getResourceServer() = 0;

	virtual IScriptServer* getScriptServer() = 0;

	virtual IWorldServer* getWorldServer() = 0;

	//! The object the launcher writes to the user settings file when a reconfiguration has applied it, and at exit.
	virtual korvane::Settings* getSettings() = 0;

	//! Asks for the servers to apply the settings again at the start of the next frame; true.
	virtual bool reconfigure() = 0;

	/*! Says that the run is to end shortly, as a menu's quit that fades out first does: from now on
	 * the launcher holds what its end stores (the settings) for it, so that a start meanwhile waits.
	 */
	virtual void announceEnd() = 0;
};

}
