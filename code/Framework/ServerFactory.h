#pragma once

#include "Framework/IServerFactory.h"

namespace palisar
{

/*! The application's servers on the parts the settings name: each operation makes its server and
 * runs its create, answering none when that failed.
 */
class ServerFactory : public IServerFactory
{
	KORVANE_RTTI_CLASS;

public:
	korvane::Ref<IOnlineServer> createOnlineServer(const korvane::Settings* settings) override;

	korvane::Ref<IResourceServer> createResourceServer() override;

	korvane::Ref<IRenderServer> createRenderServer(const korvane::Settings* settings) override;

	korvane::Ref<IInputServer> createInputServer(const korvane::Settings* settings) override;

	korvane::Ref<IAudioServer> createAudioServer(const korvane::Settings* settings) override;

	korvane::Ref<IPhysicsServer> createPhysicsServer(const korvane::Settings* settings) override;

	korvane::Ref<IScriptServer> createScriptServer(const korvane::Settings* settings) override;

	korvane::Ref<IWorldServer> createWorldServer(const korvane::Settings* settings, IRenderServer* renderServer, IResourceServer* resourceServer) override;
};

}
