/*
 * Keeps listeners in call order and lets the callbacks themselves change the list. Removal takes
 * two steps: markRemoved stamps an entry and lowers m_count, then dropRemoved erases the stamped
 * entries, at once when no walk is in progress and otherwise when the last walk ends. m_count
 * therefore counts live entries and can be smaller than m_entries.
 */
#include "Flash/Action/Classes/ListenerList.h"

#include <algorithm>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionValuePoolMark.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

ListenerList::Entry::Entry() = default;

ListenerList::Entry::Entry(ActionObject* listener_, ActionFunction* function_)
:	listener(listener_)
,	function(function_)
{
}

ListenerList::Entry::Entry(const Entry& entry) = default;

ListenerList::Entry::Entry(Entry&& entry) noexcept = default;

ListenerList::Entry& ListenerList::Entry::operator=(const Entry& entry) = default;

ListenerList::Entry& ListenerList::Entry::operator=(Entry&& entry) noexcept = default;

ListenerList::Entry::~Entry() = default;

bool ListenerList::add(const ActionValue& value)
{
	Ref<ActionObject> object = value.asObject();
	return !object || add(object, nullptr);
}

bool ListenerList::add(ActionObject* listener, ActionFunction* function)
{
	if (m_closed)
		return false;
	// The bound is on live entries, so during a walk m_entries may be longer than this by the
	// entries marked but not yet dropped.
	if (m_count >= c_maxListeners)
	{
		stopRunningScript(listener->getOwner(), L"more than " + std::to_wstring(c_maxListeners) + L" listeners in one list");
		return false;
	}
	m_entries.emplace_back(listener, function);
	++m_count;
	return true;
}

void ListenerList::remove(const ActionValue& value)
{
	// A primitive would be boxed into a new object, which no entry can be.
	if (!value.isObject() || !value.getObject())
		return;
	bool removed = false;
	for (Entry& entry : m_entries)
	{
		// Skipping entries already marked keeps m_count from being lowered twice for one entry.
		if (entry.listener.ptr() == value.getObject() && entry.removedAfter == 0)
		{
			markRemoved(entry);
			removed = true;
		}
	}
	if (removed && m_walking == 0)
		dropRemoved();
}

void ListenerList::removeFirst(const ActionObject* listener)
{
	// During a walk a removed entry is still in the vector; passing over it lets a second call
	// reach the second entry of a listener added twice.
	const auto it = std::find_if(m_entries.begin(), m_entries.end(),
		[&](const Entry& entry) { return entry.listener.ptr() == listener && entry.removedAfter == 0; });
	if (it == m_entries.end())
		return;
	markRemoved(*it);
	if (m_walking == 0)
		dropRemoved();
}

void ListenerList::markRemoved(Entry& entry)
{
	// An entry removed while walk 3 is the latest begun gets 4: walk 3 still calls it, since 4 >
	// 3, but a walk 4 nested inside does not.
	entry.removedAfter = m_walksBegun + 1;
	--m_count;
}

void ListenerList::dropRemoved()
{
	// Moved out first: releasing a listener may reach back into this list.
	const auto kept = std::stable_partition(m_entries.begin(), m_entries.end(), [](const Entry& entry) { return entry.removedAfter == 0; });
	std::vector<Entry> removed(std::make_move_iterator(kept), std::make_move_iterator(m_entries.end()));
	m_entries.erase(kept, m_entries.end());
}

void ListenerList::dispatch(ActionContext* context, const wchar_t* handlerName, const Take& take)
{
	if (!context)
		return;
	walk([&](const Entry& entry) {
		if (take && !take(entry.listener))
			return;
		ActionValue member;
		if (!entry.listener->getMember(handlerName, member) || !member.isObject())
			return;
		Ref<ActionFunction> function = member.getFunction();
		if (!function)
			return;
		ActionValuePoolMark mark(context->getPool());
		ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
		function->call(&frame, entry.listener);
	});
}

uint64_t ListenerList::beginWalk()
{
	++m_walking;
	return ++m_walksBegun;
}

bool ListenerList::goOn()
{
	return checkRunningScriptTime();
}

void ListenerList::endWalk()
{
	// The entries removed during the walks go once the last one ends.
	if (--m_walking == 0 && m_count < m_entries.size())
		dropRemoved();
}

void ListenerList::clear()
{
	// Moved out first: releasing a listener may reach back into this list.
	std::vector<Entry> entries;
	entries.swap(m_entries);
	m_count = 0;
}

void ListenerList::close()
{
	// Set before the entries are released, so that nothing a release runs can add to the list
	// again.
	m_closed = true;
	clear();
}

std::vector<ListenerList::Entry> ListenerList::closeTaking()
{
	m_closed = true;
	std::vector<Entry> entries;
	entries.swap(m_entries);
	m_count = 0;
	return entries;
}

void ListenerList::visitReferences(const ActionObject::ReferenceVisitor& visitor) const
{
	for (const Entry& entry : m_entries)
	{
		if (entry.listener)
			visitor(entry.listener);
		if (entry.function)
			visitor(entry.function);
	}
}

}
