#pragma once

#include <cstdint>
#include <functional>
#include <vector>
#include "Core/Ref.h"
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

class ActionContext;
class ActionFunction;

/*! Listener objects in the order they were added, each with the function to call where its
 * caller keeps one (the context's "onFrame" listeners); an object added twice is called twice.
 * Used for the Key and Mouse listeners and for the frame listeners of a context.
 *
 * A walk calls back the entries of the list as it was when the walk began: entries added or
 * removed meanwhile count from the next walk on. It walks the list itself, not a copy; an entry
 * removed during a walk stays marked until the last walk ends. A walk gives up once the script
 * running on this thread is stopped or out of time (checkRunningScriptTime), so a stopped script
 * has nothing walked for it. The list holds at most c_maxListeners entries: an add beyond that is
 * refused and stops the running script with one warning line. A closed list (its movie ended, so no
 * event reaches it) holds nothing and refuses every add without a word.
 */
class ListenerList
{
public:
	//! Entries one list holds.
	static constexpr uint32_t c_maxListeners = 4096;

	struct Entry
	{
		Entry();
		Entry(ActionObject* listener, ActionFunction* function);
		Entry(const Entry& entry);
		Entry(Entry&& entry) noexcept;
		Entry& operator=(const Entry& entry);
		Entry& operator=(Entry&& entry) noexcept;
		~Entry();

		Ref<ActionObject> listener;
		//! Null where the handler is looked up by name at each dispatch.
		Ref<ActionFunction> function;
		//! 0 while in the list; else one more than the number of walks begun when it was removed: those still call it.
		uint64_t removedAfter = 0;
	};

	/*! Whether a dispatch calls the listener, asked before each entry it reaches: a caller that
	 * offers an event again, after a dispatch the script's time cut short, passes over the
	 * listeners that had it. Empty calls every one.
	 */
	using Take = std::function<bool(ActionObject* listener)>;

	ListenerList() = default;

	ListenerList(const ListenerList&) = delete;

	ListenerList& operator=(const ListenerList&) = delete;

	//! The value converted to an object (primitives are boxed); nothing for undefined and null. False when refused (see the class comment).
	bool add(const ActionValue& value);

	//! The listener with its function; false when refused at the bound, or closed.
	bool add(ActionObject* listener, ActionFunction* function);

	//! Every entry that is the same object as the value; a value that is no object was never added.
	void remove(const ActionValue& value);

	//! The first entry of that listener.
	void removeFirst(const ActionObject* listener);

	/*! Calls each listener's handler member (found through its prototype chain) when it is a
	 * function, with the listener as "this" and no arguments.
	 */
	void dispatch(ActionContext* context, const wchar_t* handlerName, const Take& take = {});

	//! Calls visit(entry) for the entries of the list as it is now, as a walk does (see the class comment).
	template <typename Visit>
	void walk(Visit visit);

	//! Entries in the list.
	uint32_t size() const { return m_count; }

	bool empty() const { return m_count == 0; }

	//! The entries, with those removed during a walk in progress still among them.
	std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }

	std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

	void clear();

	//! Clears the list, which takes no entry from now on.
	void close();

	//! As close, the entries handed to the caller instead of let go of: a teardown lets go of them in pieces.
	std::vector<Entry> closeTaking();

	bool isClosed() const { return m_closed; }

	//! The visitor sees the listener and the function of every entry, those removed during a walk included: each is a reference held.
	void visitReferences(const ActionObject::ReferenceVisitor& visitor) const;

private:
	void markRemoved(Entry& entry);

	// Drops the entries marked removed; only while no walk is in progress.
	void dropRemoved();

	// Whether the walk that began as walk number `walk` (counted from 1) calls the entry.
	static bool calls(const Entry& entry, uint64_t walk) { return entry.removedAfter == 0 || entry.removedAfter > walk; }

	// The number of the walk begun.
	uint64_t beginWalk();

	// False once the running script may do no more.
	static bool goOn();

	void endWalk();

	std::vector<Entry> m_entries;
	uint32_t m_count = 0;
	uint64_t m_walksBegun = 0;
	int32_t m_walking = 0;
	bool m_closed = false;
};

template <typename Visit>
void ListenerList::walk(Visit visit)
{
	const uint64_t walk = beginWalk();
	const size_t count = m_entries.size();
	// By index, the entry copied before the call: a call may add entries, and so move them.
	for (size_t i = 0; i < count && i < m_entries.size() && goOn(); ++i)
	{
		if (!calls(m_entries[i], walk))
			continue;
		const Entry entry = m_entries[i];
		visit(entry);
	}
	endWalk();
}

}
