#include "Framework/ScriptServer.h"

#include "Core/Settings/Settings.h"
#include "Framework/CreateByName.h"
#include "Framework/IEnvironment.h"
#include "Framework/IResourceServer.h"
#include "Framework/SettingsKeys.h"
#include "Resource/IResourceManager.h"
#include "Script/IScriptManager.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/ScriptContextFactory.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.ScriptServer", ScriptServer, IScriptServer)

ScriptServer::ScriptServer() = default;

ScriptServer::~ScriptServer() = default;

bool ScriptServer::create(const Settings* settings)
{
	if (!settings)
		return false;
	m_scriptManager = createByName<script::IScriptManager>(keys::ScriptType.read(*settings));
	return m_scriptManager != nullptr;
}

void ScriptServer::createResourceFactories(IEnvironment* environment)
{
	environment->getResourceServer()->getResourceManager()->addFactory(
		new script::ScriptContextFactory(environment->getDatabase(), m_scriptManager));
}

void ScriptServer::destroy()
{
	// The states the scripts let go of are closed before the servers end, not whenever the last
	// holder of the manager lets go of it: a wait bounded by what the manager's states may hold.
	if (script::ScriptManagerLua* lua = checkedCast<script::ScriptManagerLua>(m_scriptManager.ptr()))
		lua->finishClosing();
	m_scriptManager = nullptr;
}

}
