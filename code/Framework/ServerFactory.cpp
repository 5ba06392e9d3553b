/*
 * Makes the application's servers and hands them out by interface. The operations share one path:
 * construct the concrete server, pass it with a pointer to its create method to the helper, and
 * return either the ready server or none. The factory keeps no state, so the caller holds the
 * result and decides the order of calls.
 */
#include "Framework/ServerFactory.h"

#include "Framework/AudioServer.h"
#include "Framework/InputServer.h"
#include "Framework/OnlineServer.h"
#include "Framework/PhysicsServer.h"
#include "Framework/RenderServer.h"
#include "Framework/ResourceServer.h"
#include "Framework/ScriptServer.h"
#include "Framework/WorldServer.h"

using namespace korvane;

namespace palisar
{
namespace
{

//! The server when its create succeeded; a failed one is released without its destroy.
template <typename Server, typename... Args>
Ref<Server> created(Ref<Server> server, bool (Server::*create)(Args...), Args... args)
{
	// Args is deduced from both the method pointer and the passed values, so their types must
	// agree exactly; an argument that would need a conversion does not compile.
	return (server.ptr()->*create)(args...) ? server : nullptr;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.ServerFactory", ServerFactory, IServerFactory)

Ref<IOnlineServer> ServerFactory::createOnlineServer(const Settings* settings)
{
	return created(Ref<OnlineServer>(new OnlineServer()), &OnlineServer::create, settings);
}

Ref<IResourceServer> ServerFactory::createResourceServer()
{
	// With no arguments the pack is empty, and the same helper calls a create without parameters.
	return created(Ref<ResourceServer>(new ResourceServer()), &ResourceServer::create);
}

Ref<IRenderServer> ServerFactory::createRenderServer(const Settings* settings)
{
	return created(Ref<RenderServer>(new RenderServer()), &RenderServer::create, settings);
}

Ref<IInputServer> ServerFactory::createInputServer(const Settings* settings)
{
	return created(Ref<InputServer>(new InputServer()), &InputServer::create, settings);
}

Ref<IAudioServer> ServerFactory::createAudioServer(const Settings* settings)
{
	return created(Ref<AudioServer>(new AudioServer()), &AudioServer::create, settings);
}

Ref<IPhysicsServer> ServerFactory::createPhysicsServer(const Settings* settings)
{
	return created(Ref<PhysicsServer>(new PhysicsServer()), &PhysicsServer::create, settings);
}

Ref<IScriptServer> ServerFactory::createScriptServer(const Settings* settings)
{
	return created(Ref<ScriptServer>(new ScriptServer()), &ScriptServer::create, settings);
}

Ref<IWorldServer> ServerFactory::createWorldServer(const Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer)
{
	// The render and resource servers are passed in, so the caller has to create those two first.
	return created(Ref<WorldServer>(new WorldServer()), &WorldServer::create, settings, renderServer, resourceServer);
}

}
