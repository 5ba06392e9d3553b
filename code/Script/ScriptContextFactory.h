#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::script
{

class IScriptManager;

/*! Makes a script context from a stored script: a new context for every bind, its script's top
 * level run, so no two holders share a script state. An empty GUID is no script and no failure.
 * While a ScriptStopScope is entered on the thread, the context counts its stops there; one whose
 * script was switched off in an earlier load is made switched off, and its text is not run.
 */
class ScriptContextFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	ScriptContextFactory(db::Database* database, IScriptManager* scriptManager);

	~ScriptContextFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
	Ref<IScriptManager> m_scriptManager;
};

}
