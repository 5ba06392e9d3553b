#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Framework/IAudioServer.h"
#include "Framework/IInputServer.h"
#include "Framework/IOnlineServer.h"
#include "Framework/IPhysicsServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/IScriptServer.h"
#include "Framework/IWorldServer.h"

namespace korvane
{
class Settings;
}

namespace palisar
{

/*! Makes the application's servers: each operation makes one server and runs its create with
 * the settings, answering none when that failed (the server has written its own line). The
 * application calls them once each, in its fixed order, and stops at the first none.
 */
class IServerFactory : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual korvane::Ref<IOnlineServer> createOnlineServer(const korvane::Settings* settings) = 0;

	virtual korvane::Ref<IResourceServer> createResourceServer() = 0;

	virtual korvane::Ref<IRenderServer> createRenderServer(const korvane::Settings* settings) = 0;

	virtual korvane::Ref<IInputServer> createInputServer(const korvane::Settings* settings) = 0;

	//! Succeeds also when sound is off or its system could not be made.
	virtual korvane::Ref<IAudioServer> createAudioServer(const korvane::Settings* settings) = 0;

	virtual korvane::Ref<IPhysicsServer> createPhysicsServer(const korvane::Settings* settings) = 0;

	virtual korvane::Ref<IScriptServer> createScriptServer(const korvane::Settings* settings) = 0;

	virtual korvane::Ref<IWorldServer> createWorldServer(const korvane::Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer) = 0;
};

}
