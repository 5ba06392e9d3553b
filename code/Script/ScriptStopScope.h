#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Semaphore.h"

namespace korvane::script
{

/*! The stop counts of one level's scripts, kept while the level is played again. A context counts
 * the calls its limits stopped and is switched off at a few (ScriptContextLua). A stored script is
 * one script however many entities run it: while a scope is entered on a thread, every context the
 * context factory makes there from a stored script shares that script's one count, so its copies
 * are charged and switched off together, and a restart, which makes every context anew, goes on
 * counting where the last life left off. The loader enters the scope for each load; the level's
 * owner keeps it from one load of the level to the next.
 */
class ScriptStopScope : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Calls stopped by their limits, shared by the contexts that run one script, side by side and one after another.
	using Count = std::atomic<uint32_t>;

	//! Enters the scope (and holds it) on the calling thread while it lives.
	class Entered
	{
	public:
		explicit Entered(ScriptStopScope* scope);

		~Entered();

		Entered(const Entered&) = delete;
		Entered& operator=(const Entered&) = delete;

	private:
		Ref<ScriptStopScope> m_scope;
		ScriptStopScope* m_previous;
	};

	//! The scope entered on the calling thread, or null.
	static ScriptStopScope* current();

	//! The count of the script, which every context made from it shares.
	std::shared_ptr<Count> countFor(const Guid& script);

private:
	Semaphore m_lock;  // guards m_counts
	std::map<Guid, std::shared_ptr<Count>> m_counts;
};

}
