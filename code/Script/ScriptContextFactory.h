#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Core/Timer/FrameBudget.h"
#include "Resource/IResourceFactory.h"
#include "Script/ScriptStopScope.h"

namespace korvane::db
{
class Database;
}

namespace korvane::script
{

class IScriptContext;
class IScriptManager;

/*! Makes a script context from a stored script: a new context for every bind, its script's top
 * level run, so no two holders share a script state. An empty GUID is no script and no failure.
 * While a ScriptStopScope is entered on the thread, the context counts its stops there; one whose
 * script was switched off in an earlier load is made switched off, and its text is not run. While a
 * Load is entered on the thread, the top levels it runs are judged together (Load).
 */
class ScriptContextFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	class Load;
	class LoadTime;

	//! Processor seconds the calls into scripts of one load share (Load).
	static constexpr double LoadScriptTime = 3.0;

	ScriptContextFactory(db::Database* database, IScriptManager* scriptManager);

	~ScriptContextFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
	Ref<IScriptManager> m_scriptManager;

	//! Runs the script's top level in the context within the load's time; false when it failed.
	static bool runInLoad(Load& load, IScriptContext* context, const std::wstring& text, const Guid& guid, const std::wstring& name,
		const ScriptStopScope::Count& stops);
};

/*! One load of a level on the thread that enters it (the loader), while it lives; it enters the
 * level's stop counts (ScriptStopScope) with it. A top level stopped by its limits fails its script
 * for the rest of the load, as a script error does: its other copies would stop the same way, and
 * are not run. The calls into scripts made in the load, the top levels and the look-ups of the
 * entities made with them (LoadTime), share `seconds` of the thread's processor time, each within
 * what is left of it besides its own limits; once it is spent, the scripts still to be made in the
 * load are refused as failed ones, with one line. So no load's scripts hold the player longer,
 * whatever their top levels do.
 */
class ScriptContextFactory::Load
{
public:
	//! Without stop counts of its level, the load counts its stops on its own.
	explicit Load(ScriptStopScope* scriptStops = nullptr, double seconds = LoadScriptTime);

	~Load();

	Load(const Load&) = delete;
	Load& operator=(const Load&) = delete;

	//! The load entered on the calling thread, or null.
	static Load* current();

	//! Processor seconds the calls into scripts took so far.
	double spent() const { return m_spent; }

private:
	friend class ScriptContextFactory;
	friend class ScriptContextFactory::LoadTime;

	ScriptStopScope::Entered m_scriptStops;
	double m_seconds;
	double m_spent = 0.0;
	//! Scripts whose top level was stopped by its limits in this load, and whether a refused copy was said.
	std::map<Guid, bool> m_failed;
	bool m_refusedSaid = false;
	Load* m_outer;

	//! Whether the script is not to be made in this load; a failed one's copies are said once.
	bool refuses(const Guid& script, const std::wstring& name);

	//! Adds the time of calls into a script; the ones that spend the rest say so.
	void spend(double seconds, const std::wstring& name);
};

/*! While it lives, the outermost calls into scripts on the thread run within what is left of the
 * script time of the load entered there (Load), besides their own limits, and what they take counts
 * toward it; the script that spends it is charged with a stop. Outside a load it does nothing. An
 * entity made in a load looks its events up within one, as the factory runs the top levels.
 */
class ScriptContextFactory::LoadTime
{
public:
	//! `name`: the script called, for the line of the load that spends its time; empty when unknown.
	explicit LoadTime(const std::wstring& name = std::wstring());

	~LoadTime();

	LoadTime(const LoadTime&) = delete;
	LoadTime& operator=(const LoadTime&) = delete;

private:
	Load* m_load;
	std::wstring m_name;
	int64_t m_start = 0;
	std::optional<FrameBudget::Frame> m_frame;
};

}
