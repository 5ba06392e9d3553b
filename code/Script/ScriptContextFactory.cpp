#include "Core/Guid.h"
#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Script/Script.h"
#include "Script/ScriptContextFactory.h"
#include "Script/ScriptStopScope.h"

namespace korvane::script
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.script.ScriptContextFactory", ScriptContextFactory, resource::IResourceFactory)

ScriptContextFactory::ScriptContextFactory(db::Database* database, IScriptManager* scriptManager)
	: m_database(database)
	, m_scriptManager(scriptManager)
{
}

ScriptContextFactory::~ScriptContextFactory() = default;

ScriptContextFactory::TypeSet ScriptContextFactory::getResourceTypes() const
{
	return { &IScriptContext::getClassTypeInfo() };
}

bool ScriptContextFactory::isCacheable() const
{
	return false;
}

Ref<Object> ScriptContextFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const
{
	// Entities and levels without a script carry an empty GUID.
	if (!guid.isValid() || guid.isNull())
		return nullptr;

	Ref<Script> script = m_database ? m_database->getObjectReadOnly<Script>(guid) : nullptr;
	if (!script)
	{
		log::error << L"Unable to create script context; no such instance" << Endl;
		return nullptr;
	}

	Ref<IScriptContext> context = m_scriptManager ? m_scriptManager->createContext() : nullptr;
	if (!context)
	{
		log::error << L"Unable to create script context; create context failed" << Endl;
		return nullptr;
	}

	// Lines about the script name the stored script; its copies in other entities share its name.
	if (Ref<db::Instance> instance = m_database->getInstance(guid))
		context->nameScript(instance->getPath(), guid);
	else
		context->nameScript(guid.format(), guid);

	// A level played again: the entity's script goes on counting its stops, and one switched off stays off.
	if (ScriptStopScope* scope = ScriptStopScope::current(); scope && !context->shareStopCount(scope->countFor(guid)))
		return context;

	if (!context->executeScript(script->getText(), false, nullptr))
	{
		log::error << L"Unable to create script context; execute script failed" << Endl;
		return nullptr;
	}
	return context;
}

}
