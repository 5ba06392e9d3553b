#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include "Core/Guid.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Timer/FrameBudget.h"
#include "Core/Timer/TimeLimit.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Script/Script.h"
#include "Script/ScriptContextFactory.h"
#include "Script/ScriptStopScope.h"

namespace korvane::script
{
namespace
{

thread_local ScriptContextFactory::Load* t_currentLoad = nullptr;

}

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

	// Lines about the script name the stored script; its copies in other entities share its name.
	const Ref<db::Instance> instance = m_database->getInstance(guid);
	const std::wstring name = instance ? instance->getPath() : guid.format();

	Load* load = Load::current();
	if (load && load->refuses(guid, name))
		return nullptr;

	Ref<IScriptContext> context = m_scriptManager ? m_scriptManager->createContext() : nullptr;
	if (!context)
	{
		log::error << L"Unable to create script context; create context failed" << Endl;
		return nullptr;
	}
	context->nameScript(name, guid);

	// A level played again: the script goes on counting its stops, and one switched off stays off.
	ScriptStopScope* const scope = ScriptStopScope::current();
	const std::shared_ptr<ScriptStopScope::Count> stops = scope ? scope->countFor(guid) : nullptr;
	if (stops && !context->shareStopCount(stops))
		return context;

	const bool ran = load && stops ? runInLoad(*load, context, script->getText(), guid, name, *stops)
									: context->executeScript(script->getText(), false, nullptr);
	if (!ran)
	{
		log::error << L"Unable to create script context; execute script failed" << Endl;
		return nullptr;
	}
	return context;
}

bool ScriptContextFactory::runInLoad(Load& load, IScriptContext* context, const std::wstring& text, const Guid& guid, const std::wstring& name,
	const ScriptStopScope::Count& stops)
{
	// A top level stopped by its limits, or by the load's time (charged as its frame closes), counts a stop.
	const uint32_t stopsBefore = stops.load(std::memory_order_relaxed);
	bool ran = false;
	{
		const LoadTime loadTime(name);
		ran = context->executeScript(text, false, nullptr);
	}
	// Refused outright: what was left of the load's time was too little for a start.
	if (context->wasRefused())
		load.spend(load.m_seconds, name);
	else if (!ran && stops.load(std::memory_order_relaxed) != stopsBefore)
		load.m_failed.emplace(guid, false);
	return ran;
}

ScriptContextFactory::Load::Load(ScriptStopScope* scriptStops, double seconds)
	: m_scriptStops(scriptStops ? scriptStops : new ScriptStopScope())
	, m_seconds(seconds)
	, m_outer(std::exchange(t_currentLoad, this))
{
}

ScriptContextFactory::Load::~Load()
{
	t_currentLoad = m_outer;
}

ScriptContextFactory::Load* ScriptContextFactory::Load::current()
{
	return t_currentLoad;
}

bool ScriptContextFactory::Load::refuses(const Guid& script, const std::wstring& name)
{
	if (const auto failed = m_failed.find(script); failed != m_failed.end())
	{
		if (!std::exchange(failed->second, true))
			log::error << L"Unable to create script context; its top level was stopped by its limits earlier in this load, and its other copies are not run (script \"" << name << L"\")" << Endl;
		return true;
	}
	return m_spent >= m_seconds;
}

void ScriptContextFactory::Load::spend(double seconds, const std::wstring& name)
{
	const bool before = m_spent >= m_seconds;
	m_spent += seconds;
	if (before || m_spent < m_seconds)
		return;
	log::error << L"Unable to create script contexts; the load has spent its " << core::toString(float(m_seconds))
			   << L" s of script time, and the scripts still to be made in it are refused"
			   << (name.empty() ? std::wstring() : L" (script \"" + name + L"\" took the last of it)") << Endl;
}

ScriptContextFactory::LoadTime::LoadTime(const std::wstring& name)
	: m_load(Load::current())
	, m_name(name)
{
	if (!m_load)
		return;
	m_start = TimeLimit::threadTime();
	// What is left of the load's time ends a call, if that comes before its own limit.
	m_frame.emplace(std::max(m_load->m_seconds - m_load->m_spent, 0.0), nullptr, L"load");
}

ScriptContextFactory::LoadTime::~LoadTime()
{
	if (!m_load)
		return;
	// Closed first: a frame whose time ran out charges the script that spent it.
	m_frame.reset();
	m_load->spend(double(TimeLimit::threadTime() - m_start) * 1e-9, m_name);
}

}
