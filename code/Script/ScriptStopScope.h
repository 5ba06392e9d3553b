#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include "Core/Guid.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Semaphore.h"

namespace korvane::script
{

/*! The stop counts of one level's scripts, kept while the level is played again. A context counts
 * the calls its limits stopped and is switched off at a few (ScriptContextLua); a restart makes every
 * context anew, so a script that hits its limits in every life would never be on its own. While a
 * scope is entered on a thread, the context factory gives the n-th context it makes there from a
 * stored script the count of the n-th context made from that script in the loads before: each
 * entity's script goes on counting where its last life left off. The loader enters the scope for
 * each load; the level's owner keeps it from one load of the level to the next.
 */
class ScriptStopScope : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Calls stopped by their limits, shared by the contexts that run one script one after another.
	using Count = std::atomic<uint32_t>;

	//! Enters the scope (and holds it) on the calling thread while it lives; each entering starts a load, whose contexts are numbered anew.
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

	//! The count of the next context made from the script in this load.
	std::shared_ptr<Count> countFor(const Guid& script);

private:
	Semaphore m_lock;  // guards m_counts and m_made
	std::map<std::pair<Guid, uint32_t>, std::shared_ptr<Count>> m_counts;
	//! Contexts made from each script in the current load.
	std::map<Guid, uint32_t> m_made;
};

}
