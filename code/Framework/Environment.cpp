/*
 * Holds the settings, the database and the servers for the states, and turns a reconfiguration
 * request into a pass over four of the servers. The request sets an atomic flag;
 * reconfigureServers clears it, runs the pass and then either remembers the new values or puts the
 * remembered ones back and runs the pass again.
 */
#include "Framework/Environment.h"

#include "Core/Log/Log.h"
#include "Framework/SettingsKeys.h"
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
	rememberWorking();
}

bool Environment::reconfigure()
{
	// The release store pairs with the acquire load in isReconfigurePending: a thread that sees
	// the flag also sees the writes made before the request.
	m_reconfigure.store(true, std::memory_order_release);
	return true;
}

bool Environment::reconfigureServers()
{
	// Cleared before the pass, so that a request made while the servers work is not lost.
	m_reconfigure.store(false, std::memory_order_release);
	if (!m_settings)
		return reconfigurePass();
	validateWrittenSettings(*m_settings);
	if (reconfigurePass())
	{
		rememberWorking();
		if (m_keeper)
			m_keeper(*m_settings);
		return true;
	}
	log::warning << L"Reconfiguration failed; previous settings restored" << Endl;
	restoreWorking();
	// The pass runs over all four again, because servers ahead of the failing one have already
	// taken the new values: if render fails, audio and input hold them.
	return reconfigurePass();
}

void Environment::announceEnd()
{
	if (m_endNotice)
		m_endNotice();
}

const std::vector<std::wstring>& Environment::getReconfiguredKeys()
{
	static const std::vector<std::wstring> keys = {
		keys::RenderDepthBits.name, keys::RenderStencilBits.name, keys::RenderMultiSample.name,
		keys::RenderWaitVBlank.name, keys::RenderFullScreen.name, keys::RenderDisplayModeWidth.name,
		keys::RenderDisplayModeHeight.name, keys::RenderSkipMips.name, keys::WorldShadowQuality.name,
		keys::InputRumble.name, keys::AudioMasterVolume.name, keys::AudioSurroundMaxDistance.name,
		keys::AudioSurroundInnerRadius.name,
	};
	return keys;
}

bool Environment::reconfigurePass()
{
	IServer* const servers[] = { m_audioServer, m_inputServer, m_renderServer, m_worldServer };
	for (IServer* server : servers)
	{
		// A null server is skipped and does not count as a failure.
		if (server && !server->reconfigure(m_settings))
			return false;
	}
	return true;
}

void Environment::rememberWorking()
{
	// Emptied first, so each key is held once, with the values of the latest working pass.
	m_working.clear();
	if (!m_settings)
		return;
	for (const std::wstring& key : getReconfiguredKeys())
		m_working.emplace_back(key, m_settings->getProperty(key));
}

// Uses m_settings untested; reconfigureServers gets here only after its own null check.
void Environment::restoreWorking()
{
	// Values are never changed in place, so the remembered ones are still what they were.
	for (const auto& [key, value] : m_working)
		m_settings->setProperty(key, value);
}

}
