#include "Framework/Environment.h"

#include "Framework/SettingsValidation.h"

using namespace korvane;

namespace palisar
{

// Stored type tests of an environment against "palisar.IEnvironment" are expected to fail.
KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.Environment", Environment, korvane::Object)

Environment::Environment(Settings* settings, db::Database* database, IAudioServer* audioServer,
	IInputServer* inputServer, IOnlineServer* onlineServer, IPhysicsServer* physicsServer,
	IRenderServer* renderServer, IResourceServer* resourceServer, IScriptServer* scriptServer,
	IWorldServer* worldServer)
	: m_settings(settings)
	, m_database(database)
	, m_audioServer(audioServer)
	, m_inputServer(inputServer)
	, m_onlineServer(onlineServer)
	, m_physicsServer(physicsServer)
	, m_renderServer(renderServer)
	, m_resourceServer(resourceServer)
	, m_scriptServer(scriptServer)
	, m_worldServer(worldServer)
{
}

bool Environment::reconfigure()
{
	m_reconfigure.store(true, std::memory_order_release);
	return true;
}

bool Environment::reconfigureServers()
{
	m_reconfigure.store(false, std::memory_order_release);
	if (m_settings)
		validateWrittenSettings(*m_settings);
	IServer* const servers[] = { m_audioServer, m_inputServer, m_renderServer, m_worldServer };
	for (IServer* server : servers)
	{
		if (server && !server->reconfigure(m_settings))
			return false;
	}
	return true;
}

}
