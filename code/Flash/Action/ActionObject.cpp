#include "Flash/Action/ActionObject.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/MemoryAccount.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionObject", ActionObject, Object)

namespace
{

// Whether a release on this thread destroys an object now.
thread_local bool t_releasing = false;

// Whether garbage found by a collection lets go of what it holds: that tells nothing of what else is held.
constinit thread_local bool t_droppingGarbage = false;

}

/*! Objects waiting to be destroyed, linked through the objects themselves, so that waiting
 * allocates nothing: taken from the front, and moved whole from one queue to another.
 */
struct ActionObject::ReleaseQueue
{
	const ActionObject* first = nullptr;
	const ActionObject* last = nullptr;

	// A waiting object holds its movie's context, unless that is ending, so that the context's end,
	// with its collection of cycles, comes after everything of its that waits.
	void push(const ActionObject* object)
	{
		if (object->m_owner && !object->m_owner->m_ending)
		{
			object->m_owner->addReference();
			object->m_ownerHeld = true;
		}
		object->m_waiting = true;
		object->m_nextWaiting = first;
		first = object;
		if (!last)
			last = object;
	}

	const ActionObject* pop()
	{
		const ActionObject* object = first;
		first = object->m_nextWaiting;
		if (!first)
			last = nullptr;
		object->m_nextWaiting = nullptr;
		object->m_waiting = false;
		return object;
	}

	void moveTo(ReleaseQueue& queue)
	{
		if (!first)
			return;
		last->m_nextWaiting = queue.first;
		if (!queue.last)
			queue.last = last;
		queue.first = first;
		first = last = nullptr;
	}
};

constinit thread_local ActionObject::ReleaseQueue ActionObject::t_waiting;
constinit thread_local ActionObject::ReleaseQueue ActionObject::t_left;

namespace
{

thread_local ActionObject::ReleaseTime* t_releaseTime = nullptr;

/*! Garbage one collection of cycles found, each object held by a reference of the collection, and
 * the context it belongs to, held unless it is ending; or objects let go of together that were not
 * found to be garbage (`found` false).
 */
struct Garbage
{
	std::vector<const ActionObject*> objects;
	size_t next = 0;
	ActionContext* owner = nullptr;
	Garbage* later = nullptr;
	bool found = true;
};

// Collections not yet let go of, oldest first: linked from plain pointers, so that what a thread
// leaves at its end stays reachable, as the queues of objects do.
constinit thread_local Garbage* t_garbage = nullptr;
constinit thread_local Garbage* t_lastGarbage = nullptr;

// Work teardowns left (ActionObject::leaveWork), oldest first, as plain pointers for the same reason.
struct LeftWorkEntry
{
	ActionObject::LeftWork* work = nullptr;
	LeftWorkEntry* later = nullptr;
};

constinit thread_local LeftWorkEntry* t_work = nullptr;
constinit thread_local LeftWorkEntry* t_lastWork = nullptr;

// Set while what a teardown left waits: no script pays for it (ActionObject::leaveToFrameStarts).
constinit thread_local bool t_leftToFrameStarts = false;

// Looks at the release time on this thread, and how many of them ask the heap for a larger block.
constinit thread_local uint32_t t_releaseLooks = 0;
constexpr uint32_t c_looksPerSettle = 64;

// A block larger than the heap keeps aside, asked for and given back.
void settleFreedBlocks()
{
	constexpr size_t c_largerBlock = 4096;
	void* volatile block = std::malloc(c_largerBlock);
	std::free(block);
}

/*! The tables a large object let go of at once (clearMembers), counted off already: destroyed in
 * pieces as work of a teardown, the last entries first.
 */
class TablesLeft : public ActionObject::LeftWork
{
public:
	TablesLeft(ActionObject::MemberMap members, ActionObject::PropertyMap properties)
	:	m_members(std::move(members))
	,	m_properties(std::move(properties))
	{
	}

	bool step() override
	{
		for (uint32_t i = 1; !m_members.empty() || !m_properties.empty(); ++i)
		{
			if (!m_properties.empty())
				m_properties.erase(std::prev(m_properties.end()));
			else
				m_members.erase(std::prev(m_members.end()));
			if (i % ActionObject::c_referencesPerPiece == 0 && !ActionObject::hasReleaseTime())
				return false;
		}
		return true;
	}

private:
	ActionObject::MemberMap m_members;
	ActionObject::PropertyMap m_properties;
};

}

/*! Its end, the thread's, destroys what waits there and collects the leftovers: a thread whose
 * movies are all gone leaves nothing behind. Made on the first use on a thread that has anything
 * waiting, so that threads that play no movie pay nothing.
 */
struct ActionObject::ThreadEnd
{
	bool armed = false;

	~ThreadEnd()
	{
		if (!armed)
			return;
		// Contexts that end meanwhile become leftovers with what outlives them, and collecting those
		// may let go of more: until nothing is left.
		do
		{
			drainQueues();
			while (ActionContext::collectLeftovers(true) > 0)
				drainQueues();
		}
		while (t_left.first || t_garbage || t_work);
		ActionContext::unlistLeftovers();
	}
};

thread_local ActionObject::ThreadEnd ActionObject::t_threadEnd;

void ActionObject::freeAtThreadEnd()
{
	t_threadEnd.armed = true;
}

namespace
{

thread_local ActionObject::ReleaseTime::Clock t_releaseClock;

}

ActionObject::ReleaseTime::ReleaseTime(double seconds)
:	m_outer(t_releaseTime)
{
	m_byClock = bool(t_releaseClock);
	if (m_byClock)
		m_clockDeadline = t_releaseClock() + seconds;
	else
		m_limit.start(seconds);
	t_releaseTime = this;
}

ActionObject::ReleaseTime::~ReleaseTime()
{
	t_releaseTime = m_outer;
}

void ActionObject::ReleaseTime::setClock(Clock clock)
{
	t_releaseClock = std::move(clock);
}

bool ActionObject::ReleaseTime::reached()
{
	if (m_byClock)
		return !t_releaseClock || t_releaseClock() >= m_clockDeadline;
	return m_limit.reached();
}

ActionObject::PropertyAccessors::PropertyAccessors() = default;

ActionObject::PropertyAccessors::PropertyAccessors(ActionFunction* getter_, ActionFunction* setter_)
:	getter(getter_)
,	setter(setter_)
{
}

ActionObject::PropertyAccessors::PropertyAccessors(const PropertyAccessors& accessors) = default;

ActionObject::PropertyAccessors& ActionObject::PropertyAccessors::operator=(const PropertyAccessors& accessors) = default;

ActionObject::PropertyAccessors::~PropertyAccessors() = default;

ActionObject::ActionObject()
{
	ActionContext::adoptObject(this);
}

ActionObject::ActionObject(const ActionObject* classObject)
{
	ActionContext::adoptObject(this);
	ActionValue prototype;
	if (classObject && classObject->getLocalMember(L"prototype", prototype))
	{
		// Counted, never refused: the object is made all the same.
		const auto member = m_members.emplace(L"__proto__", Member{ prototype }).first;
		countMembers(1);
		holdText(member->first.size(), true);
	}
}

namespace
{

// The copies of the tables count for the object that holds them: no entry keeps another's account.
void forgetCharges(ActionObject::MemberMap& members, ActionObject::PropertyMap& properties)
{
	for (auto& member : members)
		member.second.chargedTo = nullptr;
	for (auto& property : properties)
		property.second.chargedTo = nullptr;
}

}

ActionObject::ActionObject(const ActionObject& object)
:	Object(object)
,	m_members(object.m_members)
,	m_properties(object.m_properties)
{
	forgetCharges(m_members, m_properties);
	ActionContext::adoptObject(this);
	countMembers(int64_t(m_members.size() + m_properties.size()));
	holdText(nameUnits(), true);
}

ActionObject& ActionObject::operator=(const ActionObject& object)
{
	if (this == &object)
		return *this;
	MemberMap members = object.m_members;
	PropertyMap properties = object.m_properties;
	forgetCharges(members, properties);
	members.swap(m_members);
	properties.swap(m_properties);
	letGoMembers(members, properties);
	countMembers(int64_t(m_members.size() + m_properties.size()));
	holdText(nameUnits(), true);
	return *this;
}

ActionObject::~ActionObject()
{
	if (m_holdsCharges)
		letGoMembers(m_members, m_properties);
	else
		countMembers(-int64_t(m_members.size() + m_properties.size()));
	// What a class derived from this one counted, it let go of already: the rest are the names.
	letGoText(m_textUnits);
	if (m_owner)
		m_owner->forgetObject(this);
	m_properties.clear();
	m_members.clear();
}

void ActionObject::release() const
{
	noteLetGo();
	// Only a last reference waits: the others destroy nothing. The reference stays counted
	// meanwhile, so the object stays whole for whoever else takes it now. A large object waits also
	// for the outermost release, whose time its end then keeps to.
	const bool waits = getReferenceCount() == 1 && isOnObjectHeap() && (t_releasing || getHeldCount() > c_referencesPerPiece);
	if (t_releasing)
	{
		if (waits)
			t_waiting.push(this);
		else
			Object::release();
		return;
	}
	t_releasing = true;
	if (waits)
		t_waiting.push(this);
	else
		Object::release();
	destroyWaiting();
	t_releasing = false;
}

int32_t ActionObject::addReference() const
{
	if (m_owner && m_owner->m_collection)
		ActionContext::touch(this, false);
	return Object::addReference();
}

void ActionObject::noteLetGo() const
{
	if (!m_owner)
		return;
	// Let go of and still alive, it may now be held by none but objects of its context.
	const bool mayLeaveGarbage = getReferenceCount() > 1 && !t_droppingGarbage;
	if (mayLeaveGarbage)
		m_owner->m_mayHoldGarbage = true;
	if (m_owner->m_collection)
		ActionContext::touch(this, mayLeaveGarbage);
}

bool ActionObject::hasReleaseTime()
{
	// The heap keeps the small blocks let go of aside and sorts them in at its next larger request, all
	// at once: one asked for now and then has that done while the destruction goes on and is timed, not
	// inside whatever asks next (the teardown's last steps, or another movie's script).
	if (++t_releaseLooks % c_looksPerSettle == 0)
		settleFreedBlocks();
	// An open share decides alone: it is of the thread's own clock, whatever clock a script is measured on.
	if (t_releaseTime)
		return !t_releaseTime->reached();
	return checkRunningScriptTime();
}

bool ActionObject::destroyWaiting()
{
	// Each destruction may add more; they are taken one at a time, at this depth of the stack.
	while (t_waiting.first)
	{
		if (!hasReleaseTime())
		{
			t_waiting.moveTo(t_left);
			freeAtThreadEnd();
			return false;
		}
		destroyFirst(t_waiting);
	}
	return true;
}

void ActionObject::destroyFirst(ReleaseQueue& queue)
{
	// What a piece lets go of waits before the object, which stays in its place meanwhile. One taken
	// back meanwhile (the queue's is not its last reference) stays whole: its release destroys nothing.
	ActionObject* object = const_cast<ActionObject*>(queue.first);
	if (object->getReferenceCount() == 1 && object->getHeldCount() > c_referencesPerPiece)
		object->dropSomeReferences(c_referencesPerPiece);
	else
		destroyQueued(queue.pop());
}

void ActionObject::destroyQueued(const ActionObject* object)
{
	ActionContext* heldOwner = object->m_ownerHeld ? object->m_owner : nullptr;
	object->m_ownerHeld = false;
	object->noteLetGo();
	object->Object::release();
	if (heldOwner)
		heldOwner->release();
}

bool ActionObject::dropGarbage()
{
	Garbage& garbage = *t_garbage;
	if (garbage.next == garbage.objects.size())
	{
		ActionContext* owner = garbage.owner;
		t_garbage = garbage.later;
		if (!t_garbage)
			t_lastGarbage = nullptr;
		delete &garbage;
		if (owner)
			owner->release();
		return false;
	}
	// Its references dropped first: it destroys no other garbage, which the collection holds. A large
	// one lets go of a piece at a time, staying where it is.
	ActionObject* object = const_cast<ActionObject*>(garbage.objects[garbage.next]);
	t_droppingGarbage = garbage.found;
	if (object->getHeldCount() > c_referencesPerPiece)
	{
		object->dropSomeReferences(c_referencesPerPiece);
		t_droppingGarbage = false;
		return true;
	}
	++garbage.next;
	object->dropReferences();
	t_droppingGarbage = false;
	object->noteLetGo();
	object->Object::release();
	return true;
}

bool ActionObject::drainLeftReleases()
{
	const bool drained = drainQueues();
	if (!t_releasing)
		ActionContext::collectLeftovers(false);
	const bool done = drained && !t_left.first && !t_garbage && !t_work && !ActionContext::t_leftoverCollection;
	if (done)
		t_leftToFrameStarts = false;
	return done;
}

void ActionObject::leaveToFrameStarts()
{
	// Also when only the collection of the leftovers is to come: the next frame start begins it.
	t_leftToFrameStarts = true;
}

bool ActionObject::isLeftToFrameStarts()
{
	return t_leftToFrameStarts;
}

void ActionObject::payForNewObject()
{
	if (t_releasing || t_leftToFrameStarts || (!t_left.first && !t_garbage))
		return;
	t_releasing = true;
	for (int32_t paid = 0; paid < c_releasesPerNewObject && (t_left.first || t_garbage);)
	{
		if (t_left.first)
		{
			destroyFirst(t_left);
			++paid;
		}
		else if (dropGarbage())
			++paid;
	}
	// What those let go of goes while the script has time; the rest waits as before.
	destroyWaiting();
	t_releasing = false;
}

bool ActionObject::drainQueues()
{
	// Inside a release, that release drains what waits; collections wait for the next drain.
	if (t_releasing)
		return !t_left.first && !t_garbage;
	t_left.moveTo(t_waiting);
	t_releasing = true;
	bool drained = destroyWaiting();
	while (drained && (t_garbage || t_work))
	{
		if (t_garbage)
		{
			const bool finished = t_garbage->next == t_garbage->objects.size();
			if (!finished && !hasReleaseTime())
				drained = false;
			else
				dropGarbage();
		}
		else if (!hasReleaseTime())
			drained = false;
		else if (t_work->work->step())
		{
			// Done: what its last piece let go of is destroyed before the next work begins.
			LeftWorkEntry* done = t_work;
			t_work = done->later;
			if (!t_work)
				t_lastWork = nullptr;
			delete done->work;
			delete done;
		}
		drained = drained && destroyWaiting();
	}
	t_releasing = false;
	return drained;
}

void ActionObject::leaveWork(std::unique_ptr<LeftWork> work)
{
	if (!work)
		return;
	LeftWorkEntry* entry = new LeftWorkEntry();
	entry->work = work.release();
	if (t_lastWork)
		t_lastWork->later = entry;
	else
		t_work = entry;
	t_lastWork = entry;
	freeAtThreadEnd();
	drainQueues();
}

void ActionObject::dropWhenReleased(std::vector<const ActionObject*> objects, ActionContext* owner, bool found)
{
	if (objects.empty())
		return;
	Garbage* garbage = new Garbage();
	garbage->objects = std::move(objects);
	garbage->found = found;
	if (owner && !owner->m_ending)
	{
		owner->addReference();
		garbage->owner = owner;
	}
	if (t_lastGarbage)
		t_lastGarbage->later = garbage;
	else
		t_garbage = garbage;
	t_lastGarbage = garbage;
	freeAtThreadEnd();
	drainQueues();
}

void ActionObject::addInterface(ActionObject* /*object*/)
{
}

void ActionObject::setMember(const std::wstring& name, const ActionValue& value)
{
	const auto it = m_members.lower_bound(name);
	MemoryAccount* chargedTo = nullptr;
	if (it != m_members.end() && it->first == name)
		it->second.value = value;
	else if (holdMember(name, chargedTo))
		m_members.emplace_hint(it, name, Member{ value, chargedTo });
}

bool ActionObject::holdMember(const std::wstring& name, MemoryAccount*& outChargedTo)
{
	outChargedTo = nullptr;
	if (m_members.size() + m_properties.size() >= c_maxMembers)
	{
		refuse(L"more than " + std::to_wstring(c_maxMembers) + L" members and properties in one object");
		return false;
	}
	// No movie owns it: the member is the running movie's, as one on its own objects, and stays
	// charged to its account as long as it is kept.
	if (!m_owner)
	{
		if (!ActionContext::holdSharedMember(name.size(), outChargedTo))
			return false;
		m_holdsCharges = m_holdsCharges || outChargedTo != nullptr;
		return true;
	}
	if (!holdText(name.size()))
		return false;
	if (!m_owner->holdMembers(1))
	{
		letGoText(name.size());
		return false;
	}
	return true;
}

void ActionObject::letGoMember(uint64_t nameUnits, MemoryAccount* chargedTo)
{
	if (chargedTo)
	{
		chargedTo->refundMember(nameUnits);
		return;
	}
	countMembers(-1);
	letGoText(nameUnits);
}

void ActionObject::letGoMembers(const MemberMap& members, const PropertyMap& properties)
{
	int64_t count = 0;
	uint64_t units = 0;
	const auto letGo = [&](const std::wstring& name, MemoryAccount* chargedTo) {
		if (chargedTo)
			chargedTo->refundMember(name.size());
		else
		{
			++count;
			units += name.size();
		}
	};
	for (const auto& member : members)
		letGo(member.first, member.second.chargedTo);
	for (const auto& property : properties)
		letGo(property.first, property.second.chargedTo);
	countMembers(-count);
	letGoText(units);
}

uint64_t ActionObject::nameUnits() const
{
	uint64_t units = 0;
	for (const auto& member : m_members)
		units += member.second.chargedTo ? 0 : member.first.size();
	for (const auto& property : m_properties)
		units += property.second.chargedTo ? 0 : property.first.size();
	return units;
}

bool ActionObject::holdText(uint64_t units, bool always)
{
	if (units == 0)
		return true;
	MemoryAccount* account = m_textAccount;
	if (!account)
	{
		// Its movie's, else that of the movie whose code names a shared object first.
		ActionContext* context = getOwner() ? getOwner() : ActionContext::inScope();
		account = context ? context->m_texts : nullptr;
		if (!account)
			return true;
	}
	if (!ActionContext::chargeWithin(*account, units, always))
		return false;
	m_textAccount = account;
	m_textUnits += units;
	return true;
}

void ActionObject::letGoText(uint64_t units)
{
	units = std::min(units, m_textUnits);
	if (units == 0)
		return;
	MemoryAccount* account = m_textAccount;
	m_textUnits -= units;
	// Units keep the account alive: without any, it may be gone.
	if (m_textUnits == 0)
		m_textAccount = nullptr;
	account->refund(units);
}

bool ActionObject::replaceHeldText(uint64_t before, uint64_t after)
{
	if (after > before)
		return holdText(after - before);
	letGoText(before - after);
	return true;
}

ActionContext* ActionObject::getOwner() const
{
	return m_owner && !m_owner->m_ending ? m_owner : nullptr;
}

void ActionObject::countMembers(int64_t change)
{
	if (m_owner)
		m_owner->countMembers(change);
}

bool ActionObject::holdElements(uint64_t count)
{
	return !m_owner || m_owner->holdElements(count);
}

void ActionObject::countElements(int64_t change)
{
	if (m_owner)
		m_owner->countElements(change);
}

bool ActionObject::holdElementRoom(uint64_t count)
{
	return !m_owner || m_owner->holdElementRoom(count);
}

void ActionObject::countElementRoom(int64_t change)
{
	if (m_owner)
		m_owner->countElementRoom(change);
}

void ActionObject::refuse(const std::wstring& reason) const
{
	stopRunningScript(m_owner, reason);
}

template <typename Found>
bool ActionObject::lookup(const std::wstring& name, Found found) const
{
	if (found(this))
		return true;

	ActionValue link;
	if (getLocalMember(L"__proto__", link))
	{
		// Each link is held while it is searched: boxing makes objects nobody else holds.
		Ref<ActionObject> object = link.asObject();
		for (int32_t depth = 0; object && depth < c_maxChainLength; ++depth)
		{
			if (found(object.ptr()))
				return true;
			if (!object->getLocalMember(L"__proto__", link))
				break;
			object = link.asObject();
		}
	}

	ActionValue prototype;
	if (getLocalMember(L"prototype", prototype))
	{
		Ref<ActionObject> object = prototype.asObject();
		if (object && found(object.ptr()))
			return true;
	}
	return false;
}

bool ActionObject::getMember(const std::wstring& name, ActionValue& outValue) const
{
	return lookup(name, [&](const ActionObject* object) {
		return object->getLocalMember(name, outValue);
	});
}

bool ActionObject::deleteMember(const std::wstring& name)
{
	auto it = m_members.find(name);
	if (it == m_members.end())
		return false;
	// Moved out first: destroying the value may reach back into this object.
	ActionValue removed = std::move(it->second.value);
	const size_t nameLength = it->first.size();
	MemoryAccount* chargedTo = it->second.chargedTo;
	m_members.erase(it);
	letGoMember(nameLength, chargedTo);
	return true;
}

void ActionObject::addProperty(const std::wstring& name, ActionFunction* getter, ActionFunction* setter)
{
	const auto it = m_properties.lower_bound(name);
	MemoryAccount* chargedTo = nullptr;
	if (it != m_properties.end() && it->first == name)
	{
		// The property stays charged where it was.
		it->second.getter = getter;
		it->second.setter = setter;
	}
	else if (holdMember(name, chargedTo))
		m_properties.emplace_hint(it, name, PropertyAccessors(getter, setter))->second.chargedTo = chargedTo;
}

bool ActionObject::getPropertyGetter(const std::wstring& name, Ref<ActionFunction>& outGetter) const
{
	return lookup(name, [&](const ActionObject* object) {
		const PropertyAccessors* accessors = object->getLocalProperty(name);
		if (accessors)
			outGetter = accessors->getter;
		return accessors != nullptr;
	});
}

bool ActionObject::getPropertySetter(const std::wstring& name, Ref<ActionFunction>& outSetter) const
{
	return lookup(name, [&](const ActionObject* object) {
		const PropertyAccessors* accessors = object->getLocalProperty(name);
		if (accessors)
			outSetter = accessors->setter;
		return accessors != nullptr;
	});
}

const ActionObject::PropertyMap& ActionObject::getProperties() const
{
	return m_properties;
}

float ActionObject::valueOf() const
{
	return 0.0f;
}

std::wstring ActionObject::toString() const
{
	return std::wstring(L"object (") + getTypeInfo().getName() + L")";
}

bool ActionObject::getLocalMember(const std::wstring& name, ActionValue& outValue) const
{
	auto it = m_members.find(name);
	if (it == m_members.end())
		return false;
	outValue = it->second.value;
	return true;
}

void ActionObject::clearMembers()
{
	// Moved out first: releasing a value may reach back into this object.
	MemberMap members;
	PropertyMap properties;
	members.swap(m_members);
	properties.swap(m_properties);
	letGoMembers(members, properties);
	if (members.size() + properties.size() > c_referencesPerPiece)
		leaveWork(std::make_unique<TablesLeft>(std::move(members), std::move(properties)));
}

void ActionObject::visitReferences(const ReferenceVisitor& visitor) const
{
	for (const auto& member : m_members)
		visitValue(visitor, member.second.value);
	for (const auto& property : m_properties)
		visitHeld(visitor, { property.second.getter.ptr(), property.second.setter.ptr() });
	if (const std::vector<ActionValue>* elements = getElementsHeld())
	{
		for (const ActionValue& element : *elements)
			visitValue(visitor, element);
	}
	visitOtherReferences(visitor);
}

namespace
{

/*! Visits a table's entries after the one the cursor names, while `left` lasts; true once past the
 * last. Where it stops, the cursor names the last entry visited.
 */
template <typename Map, typename VisitEntry>
bool visitTableFrom(const Map& map, ActionObject::VisitCursor& cursor, uint32_t& left, uint32_t& spent, VisitEntry visit)
{
	if (left == 0)
		return false;
	for (auto it = cursor.named ? map.upper_bound(cursor.after) : map.begin(); it != map.end(); ++it)
	{
		visit(it->second);
		++spent;
		if (--left == 0 && std::next(it) != map.end())
		{
			cursor.after = it->first;
			cursor.named = true;
			return false;
		}
	}
	return true;
}

}

ActionObject::Visited ActionObject::visitSomeReferences(const ReferenceVisitor& visitor, VisitCursor& cursor, uint32_t budget, uint32_t& spent) const
{
	uint32_t left = budget;
	const auto nextPart = [&](VisitCursor::Part part) {
		cursor.part = part;
		cursor.named = false;
		cursor.after.clear();
		cursor.index = 0;
	};
	if (cursor.part == VisitCursor::Members)
	{
		if (!visitTableFrom(m_members, cursor, left, spent, [&](const Member& member) { visitValue(visitor, member.value); }))
			return Visited::Partly;
		nextPart(VisitCursor::Properties);
	}
	if (cursor.part == VisitCursor::Properties)
	{
		if (!visitTableFrom(m_properties, cursor, left, spent, [&](const PropertyAccessors& accessors) {
				visitHeld(visitor, { accessors.getter.ptr(), accessors.setter.ptr() });
			}))
			return Visited::Partly;
		nextPart(VisitCursor::Elements);
		cursor.moves = getElementMoves();
	}
	if (cursor.part == VisitCursor::Elements)
	{
		if (const std::vector<ActionValue>* elements = getElementsHeld())
		{
			if (getElementMoves() != cursor.moves)
			{
				cursor.index = 0;
				cursor.moves = getElementMoves();
				return Visited::Moved;
			}
			for (; cursor.index < elements->size() && left > 0; ++cursor.index, --left, ++spent)
				visitValue(visitor, (*elements)[cursor.index]);
			if (cursor.index < elements->size())
				return Visited::Partly;
		}
		nextPart(VisitCursor::Others);
	}
	if (cursor.part == VisitCursor::Others)
	{
		visitOtherReferences(visitor);
		nextPart(VisitCursor::Done);
	}
	return Visited::Whole;
}

size_t ActionObject::getHeldCount() const
{
	const std::vector<ActionValue>* elements = getElementsHeld();
	return m_members.size() + m_properties.size() + (elements ? elements->size() : 0);
}

bool ActionObject::dropSomeReferences(uint32_t count)
{
	if (const std::vector<ActionValue>* elements = getElementsHeld(); elements && !elements->empty())
	{
		const size_t dropped = std::min<size_t>(count, elements->size());
		dropLastElements(dropped);
		count -= uint32_t(dropped);
	}
	// A value let go of for the last time waits (see release): it reaches back into no table meanwhile.
	for (; count > 0 && !m_properties.empty(); --count)
	{
		const auto last = std::prev(m_properties.end());
		letGoMember(last->first.size(), last->second.chargedTo);
		m_properties.erase(last);
	}
	for (; count > 0 && !m_members.empty(); --count)
	{
		const auto last = std::prev(m_members.end());
		letGoMember(last->first.size(), last->second.chargedTo);
		m_members.erase(last);
	}
	return getHeldCount() == 0;
}

void ActionObject::visitOtherReferences(const ReferenceVisitor& /*visitor*/) const
{
}

const std::vector<ActionValue>* ActionObject::getElementsHeld() const
{
	return nullptr;
}

uint32_t ActionObject::getElementMoves() const
{
	return 0;
}

void ActionObject::dropLastElements(size_t /*count*/)
{
}

void ActionObject::visitHeld(const ReferenceVisitor& visitor, std::initializer_list<const ActionObject*> held)
{
	for (const ActionObject* object : held)
	{
		if (object)
			visitor(object);
	}
}

void ActionObject::visitValue(const ReferenceVisitor& visitor, const ActionValue& value)
{
	if (value.isObject() && value.getObject())
		visitor(value.getObject());
}

void ActionObject::dropReferences()
{
	clearMembers();
}

const ActionObject::PropertyAccessors* ActionObject::getLocalProperty(const std::wstring& name) const
{
	auto it = m_properties.find(name);
	return it != m_properties.end() ? &it->second : nullptr;
}

}
