#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Core/Ref.h"
#include "Core/Settings/Settings.h"
#include "Database/Database.h"
#include "Framework/IAudioServer.h"
#include "Framework/IEnvironment.h"
#include "Framework/IInputServer.h"
#include "Framework/IOnlineServer.h"
#include "Framework/IPhysicsServer.h"
#include "Framework/IRenderServer.h"
#include "Framework/IResourceServer.h"
#include "Framework/IScriptServer.h"
#include "Framework/IWorldServer.h"

namespace palisar
{

/*! The application's environment. A reconfiguration request only sets a flag; the update loop
 * runs the pass (reconfigureServers) at the start of the next frame under the render lock.
 *
 * The values of the keys a pass applies are remembered after every pass that worked (and at
 * construction). A pass that fails puts them back into the settings, so the failing values are
 * neither used nor saved at exit, and runs once more with them. Settings a pass applied as asked
 * go to the keeper (the launcher's per-user file) before the pass returns, so that they are kept
 * however the run ends after it. An end a state announces goes to the end notice (the launcher's
 * hold on that file).
 *
 * Its type record names korvane.Object as base, as stored type tests expect.
 */
class Environment : public IEnvironment
{
	KORVANE_RTTI_CLASS;

public:
	Environment(korvane::Settings* settings, korvane::db::Database* database, IAudioServer* audioServer,
		IInputServer* inputServer, IOnlineServer* onlineServer, IPhysicsServer* physicsServer,
		IRenderServer* renderServer, IResourceServer* resourceServer, IScriptServer* scriptServer,
		IWorldServer* worldServer);

	korvane::db::Database* getDatabase() override { return m_database; }
	IAudioServer* getAudioServer() override { return m_audioServer; }
	IInputServer* getInputServer() override { return m_inputServer; }
	IOnlineServer* getOnlineServer() override { return m_onlineServer; }
	IPhysicsServer* getPhysicsServer() override { return m_physicsServer; }
	IRenderServer* getRenderServer() override { return m_renderServer; }
	IResourceServer* getResourceServer() override { return m_resourceServer; }
	IScriptServer* getScriptServer() override { return m_scriptServer; }
	IWorldServer* getWorldServer() override { return m_worldServer; }
	korvane::Settings* getSettings() override { return m_settings; }

	bool reconfigure() override;

	bool isReconfigurePending() const { return m_reconfigure.load(std::memory_order_acquire); }

	/*! Clears the request, checks the keys the program writes, then reconfigures the audio,
	 * input, render and world servers; stops at the first that fails. When all worked the
	 * settings are handed to the keeper. After a failure the previous working values are
	 * restored and applied again (and not kept): true when that worked.
	 */
	bool reconfigureServers();

	//! Called with the settings after each pass that applied them as asked; none by default.
	void setSettingsKeeper(std::function<void(const korvane::Settings&)> keeper) { m_keeper = std::move(keeper); }

	void announceEnd() override;

	//! Called by announceEnd; none by default.
	void setEndNotice(std::function<void()> notice) { m_endNotice = std::move(notice); }

	//! The keys a reconfiguration applies, in the settings' path form.
	static const std::vector<std::wstring>& getReconfiguredKeys();

private:
	korvane::Ref<korvane::Settings> m_settings;
	korvane::Ref<korvane::db::Database> m_database;
	korvane::Ref<IAudioServer> m_audioServer;
	korvane::Ref<IInputServer> m_inputServer;
	korvane::Ref<IOnlineServer> m_onlineServer;
	korvane::Ref<IPhysicsServer> m_physicsServer;
	korvane::Ref<IRenderServer> m_renderServer;
	korvane::Ref<IResourceServer> m_resourceServer;
	korvane::Ref<IScriptServer> m_scriptServer;
	korvane::Ref<IWorldServer> m_worldServer;
	std::atomic<bool> m_reconfigure{ false };
	std::function<void(const korvane::Settings&)> m_keeper;
	std::function<void()> m_endNotice;
	// The applied keys' values after the last pass that worked; null for a key that was missing.
	std::vector<std::pair<std::wstring, korvane::Ref<korvane::IPropertyValue>>> m_working;

	bool reconfigurePass();

	void rememberWorking();

	void restoreWorking();
};

}
