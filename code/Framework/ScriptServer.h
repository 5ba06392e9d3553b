#pragma once

#include "Core/Ref.h"
#include "Framework/IScriptServer.h"

namespace palisar
{

/*! Creates the script manager the settings name ("Script.Type") and the script context factory. Its
 * end waits for the script states let go of to be closed.
 */
class ScriptServer : public IScriptServer
{
	KORVANE_RTTI_CLASS;

public:
	ScriptServer();

	~ScriptServer() override;

	//! Succeeds exactly when the type made a script manager; writes no line of its own.
	bool create(const korvane::Settings* settings);

	void createResourceFactories(IEnvironment* environment) override;

	void destroy() override;

	korvane::script::IScriptManager* getScriptManager() override { return m_scriptManager; }

private:
	korvane::Ref<korvane::script::IScriptManager> m_scriptManager;
};

}
