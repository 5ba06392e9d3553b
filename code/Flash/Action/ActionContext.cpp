#include "Flash/Action/ActionContext.h"

#include <algorithm>
#include <optional>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/IActionVM.h"
#include "Flash/Action/MemoryAccount.h"
#include "Flash/Action/MemoryCharge.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionContext", ActionContext, Object)

// What each kind counts covers its record: an object's, a member's tree node (four words) with its pair.
static_assert(ActionContext::c_objectBytes >= sizeof(ActionObject));
static_assert(ActionContext::c_memberBytes >= sizeof(ActionObject::MemberMap::value_type) + 4 * sizeof(void*));
static_assert(ActionContext::c_elementBytes >= sizeof(ActionValue));

namespace
{

thread_local ActionContext* t_scopeContext = nullptr;

// The contexts that ended on this thread and are kept by what they made (see ActionContext::end),
// linked through themselves, and the frame starts to wait before their next collection.
constinit thread_local ActionContext* t_leftovers = nullptr;
constinit thread_local int32_t t_leftoverWait = 0;
constinit thread_local int32_t t_leftoverWaitLeft = 0;

// Lists of collections that grew after they began (getCollectionRegrowths), and the work collections did (getCollectionWork).
constinit thread_local uint64_t t_collectionRegrowths = 0;
constinit thread_local uint64_t t_collectionWork = 0;

// Appends, counting a list that has to grow for it.
template <typename T>
void appendSized(std::vector<T>& list, T value)
{
	if (list.size() == list.capacity())
		++t_collectionRegrowths;
	list.push_back(value);
}

std::wstring boundLine(uint64_t bound, const wchar_t* what)
{
	return L"more than " + std::to_wstring(bound) + L" " + what + L" in one movie";
}

const std::wstring& objectsLine()
{
	static const std::wstring c_line = boundLine(ActionContext::c_maxObjects, L"script objects");
	return c_line;
}

const std::wstring& textLine()
{
	static const std::wstring c_line = boundLine(ActionContext::c_maxText, L"characters of text");
	return c_line;
}

const std::wstring& memoryLine()
{
	static const std::wstring c_line = boundLine(ActionContext::c_maxMemory, L"bytes of script memory");
	return c_line;
}

}

/*! Trial deletion over the objects of some contexts: what is left of an object's reference count
 * after the references the objects hold of one another are taken off is held from elsewhere, and
 * keeps all it reaches; the rest hold only one another, or wait to be destroyed. The objects of all
 * the contexts are numbered one after the other, by their slots, which stay put meanwhile.
 *
 * It may go on over several steps with scripts running in between. An object taken or let go of
 * meanwhile (touch) counts as held from elsewhere, so that all it reaches is kept: whatever changes
 * what holds an object takes or lets go of it, so an object found held by none but the others was
 * held so throughout. What a release meanwhile leaves held by none but the others is so found only
 * by a later collection; one that may be given up (abortable) is given up then, and a new one
 * begins, before counting and marking are over.
 */
class ActionContext::Collection
{
public:
	explicit Collection(std::vector<ActionContext*> contexts);

	//! Closes the gaps of the contexts; an ended one with nothing left goes.
	~Collection();

	Collection(const Collection&) = delete;

	Collection& operator=(const Collection&) = delete;

	/*! Works until done, true then, or until `more` answers false, asked once every `unitsPerLook`
	 * units of work: an object, or a reference it holds. An object that holds many is visited in
	 * pieces, so that a step passes its look by a piece at most. The garbage is taken only when
	 * `mayTake`: while code runs, the collection counts and marks, and leaves what is not held to a
	 * frame start, when no code can hold any of it uncounted.
	 */
	template <typename More>
	bool step(More more, uint32_t unitsPerLook, bool mayTake);

	//! Units a frame start's step does between two looks at the clock: a look costs as much as a few objects do.
	static constexpr uint32_t c_unitsPerLook = 4096;

	//! Once done: the garbage, each object held by one reference the caller takes over.
	std::vector<const ActionObject*> takeGarbage() { return std::move(m_garbage); }

	//! `letGo`: the object was let go of and is still held, so that garbage may have been left.
	void touch(ActionContext* owner, uint32_t slot, bool letGo);

	//! Given up on the first release that may leave garbage, while counting or marking.
	void setAbortable() { m_abortable = true; }

	bool isAborted() const { return m_aborted; }

private:
	enum State : uint8_t { Unknown, Kept, Dying };

	// Kept from now on, and its references to be marked, unless it was known already.
	void keep(size_t index);

	// The number of an object of these contexts, or -1.
	int64_t indexOf(const ActionObject* object) const;

	// Null for an object destroyed meanwhile.
	ActionObject* objectAt(size_t index) const;

	// The cursor's object, null for a gap, and its number, the cursor moved on; false past the last one.
	bool advance(size_t& outIndex, const ActionObject*& outObject);

	// Its references from elsewhere begin with its count: false for one being destroyed, which is not visited.
	bool beginCount(size_t index, const ActionObject* object);

	/* Goes on with the visit of the object being counted or marked, for `budget` units: true once it
	 * is whole. The units spent are added.
	 */
	bool visitPiece(const ActionObject* object, const ActionObject::ReferenceVisitor& visitor, uint32_t budget, uint32_t& spent);

	void beginMarking();

	enum class Phase : uint8_t { Counting, Marking, Taking, Done };

	std::vector<ActionContext*> m_contexts;
	// For each object the references to it from elsewhere, once counted, and its state. Each list is
	// sized once: no object is pending twice, and the garbage is at most the objects not known held.
	std::vector<int32_t> m_outside;
	std::vector<State> m_state;
	std::vector<uint32_t> m_pending;
	std::vector<const ActionObject*> m_garbage;
	size_t m_known = 0;
	Phase m_phase = Phase::Counting;
	bool m_abortable = false;
	bool m_aborted = false;
	// The cursor: where the counting, then the taking, goes on.
	size_t m_context = 0;
	size_t m_slot = 0;
	// The object whose visit goes on at the next step, if any, and where it stands.
	static constexpr size_t c_none = ~size_t(0);
	size_t m_visiting = c_none;
	ActionObject::VisitCursor m_visit;
};

thread_local ActionContext::Collection* ActionContext::t_leftoverCollection = nullptr;

ActionContext::ObjectScope::ObjectScope(ActionContext* context)
:	m_context(context)
,	m_outer(t_scopeContext)
{
	t_scopeContext = context;
	if (context)
		++context->m_openScopes;
}

ActionContext::ObjectScope::~ObjectScope()
{
	if (m_context)
		--m_context->m_openScopes;
	t_scopeContext = m_outer;
}

ActionContext::ActionContext(Object* movie, IActionVM* vm, ActionObject* global)
:	m_vm(vm)
,	m_movie(movie)
,	m_global(global)
,	m_texts(new MemoryAccount())
{
}

ActionContext::~ActionContext()
{
	// Reached by end, with nothing of the context left, or by an object of it that outlived it.
	if (m_listed)
		unlist();
	for (ActionObject* object : m_objects)
	{
		if (object)
			object->m_owner = nullptr;
	}
	if (m_texts)
		m_texts->close();
}

void ActionContext::release() const
{
	// The last reference ends the context. What it made that is still held elsewhere keeps it (see
	// the class comment); it goes with the last of those.
	if (!m_ending && isOnObjectHeap() && getReferenceCount() == 1)
		const_cast<ActionContext*>(this)->end(true);
	else if (!m_ended || getReferenceCount() > 1)
		Object::release();
}

void ActionContext::setGlobal(ActionObject* global)
{
	if (!m_ending)
		m_global = global;
}

bool ActionContext::endMovie()
{
	// The interpreter holds objects it does not count while code runs: no collection then.
	if (m_openScopes > 0)
		return false;
	if (!m_ending)
		end(false);
	return true;
}

void ActionContext::end(bool lastReference)
{
	m_ending = true;
	// Listeners, then the pool, then the global object and the movie.
	m_frameListeners.close();
	m_pool.discard();
	m_global = nullptr;
	m_movie = nullptr;
	m_vm = nullptr;
	m_texts->close();
	m_texts = nullptr;
	// The cycles no teardown broke go now when they are few. Nothing to look at when nothing was made
	// or let go of since the last collection (the teardown's, mostly): that one left only what is
	// held. A large context, or one whose objects hold much, leaves them to the collection of
	// leftovers, over frames.
	if (m_mayHoldGarbage && m_objects.size() <= c_objectsCollectedAtEnd && m_memberCount + m_elementCount <= c_referencesCollectedAtEnd)
	{
		ActionContext* self = this;
		ActionObject::dropWhenReleased(findGarbage(&self, 1), nullptr);
	}
	if (m_objects.empty())
	{
		if (lastReference)
			Object::release();
		return;
	}
	// Its own reference stays, let go of with its last object (forgetObject): the last one released,
	// or one more when others still hold it.
	if (!lastReference)
		Object::addReference();
	m_ended = true;
	m_previousLeftover = nullptr;
	m_nextLeftover = t_leftovers;
	if (t_leftovers)
		t_leftovers->m_previousLeftover = this;
	t_leftovers = this;
	m_listed = true;
	// What it leaves may hold garbage, whatever earlier collections found: the next frame start looks.
	t_leftoverWaitLeft = 0;
	ActionObject::freeAtThreadEnd();
}

void ActionContext::dropOwnReference()
{
	m_ended = false;
	if (m_listed)
		unlist();
	Object::release();
}

void ActionContext::unlist()
{
	if (m_previousLeftover)
		m_previousLeftover->m_nextLeftover = m_nextLeftover;
	else
		t_leftovers = m_nextLeftover;
	if (m_nextLeftover)
		m_nextLeftover->m_previousLeftover = m_previousLeftover;
	m_previousLeftover = m_nextLeftover = nullptr;
	m_listed = false;
}

void ActionContext::adoptObject(ActionObject* object)
{
	// An ended context takes no more: what its scripts make then counts as made by native code.
	ActionContext* context = t_scopeContext;
	if (!context || context->m_ending)
		return;
	object->m_owner = context;
	object->m_ownerSlot = uint32_t(context->m_objects.size());
	context->m_objects.push_back(object);
	context->m_mayHoldGarbage = true;
	ActionObject::payForNewObject();
	advanceLeftovers();
	// The object is made all the same: its maker is native code that cannot fail. The script stops
	// at its next action, and runs no more while the movie holds this many (withinBounds).
	if (context->m_objects.size() > c_maxObjects)
		stopRunningScript(context, objectsLine());
}

void ActionContext::forgetObject(ActionObject* object)
{
	const uint32_t slot = object->m_ownerSlot;
	object->m_owner = nullptr;
	// While a collection goes on, the slots stay where they are; it closes the gaps when it ends.
	if (m_collection)
	{
		m_objects[slot] = nullptr;
		++m_gaps;
		return;
	}
	// The last object takes the slot.
	ActionObject* last = m_objects.back();
	m_objects[slot] = last;
	last->m_ownerSlot = slot;
	m_objects.pop_back();
	fitObjects();
	if (m_ended && m_objects.empty())
		dropOwnReference();
}

void ActionContext::fitObjects()
{
	// Half the room left over once three quarters are empty: a context that made many and holds few
	// (an ended one that something still holds) keeps a list as long as what it holds, and one that
	// goes up and down copies each slot a few times only.
	constexpr size_t c_smallList = 64;
	const size_t capacity = m_objects.capacity();
	if (capacity <= c_smallList || m_objects.size() > capacity / 4)
		return;
	std::vector<ActionObject*> fitted;
	fitted.reserve(std::max(c_smallList, 2 * m_objects.size()));
	fitted.assign(m_objects.begin(), m_objects.end());
	m_objects.swap(fitted);
}

void ActionContext::removeInstance(ActionObject* instance)
{
	m_instances.erase(instance);
	// As the list of objects, the set's buckets follow what it holds.
	constexpr size_t c_smallSet = 64;
	if (m_instances.bucket_count() > c_smallSet && m_instances.size() < m_instances.bucket_count() / 8)
		m_instances.rehash(2 * m_instances.size());
}

void ActionContext::closeGaps()
{
	// The last object fills each gap, as forgetObject does.
	size_t slot = 0;
	while (m_gaps > 0 && slot < m_objects.size())
	{
		if (m_objects[slot])
		{
			++slot;
			continue;
		}
		ActionObject* last = m_objects.back();
		m_objects.pop_back();
		--m_gaps;
		if (last)
		{
			m_objects[slot] = last;
			last->m_ownerSlot = uint32_t(slot);
			++slot;
		}
	}
	fitObjects();
}

ActionContext* ActionContext::inScope()
{
	return t_scopeContext;
}

uint64_t ActionContext::getTextCount() const
{
	return m_texts ? m_texts->held() : 0;
}

bool ActionContext::withinText(const MemoryAccount& account, uint64_t units)
{
	if (units <= c_maxText && account.held() <= c_maxText - units)
		return true;
	stopRunningScript(t_scopeContext, textLine());
	return false;
}

bool ActionContext::chargeWithin(MemoryAccount& account, uint64_t units, bool always)
{
	if (!withinText(account, units))
	{
		if (!always)
			return false;
	}
	// The sum of all it holds is known for the running movie's own account.
	else if (ActionContext* context = t_scopeContext; context && context->m_texts == &account
		&& !context->withinMemory(units * c_textUnitBytes) && !always)
		return false;
	account.charge(units);
	return true;
}

MemoryAccount* ActionContext::chargeText(uint64_t units)
{
	ActionContext* context = t_scopeContext;
	if (!context || !context->m_texts)
		return nullptr;
	chargeWithin(*context->m_texts, units, true);
	return context->m_texts;
}

bool ActionContext::admitHeldText(uint64_t units)
{
	ActionContext* context = t_scopeContext;
	if (!context || !context->m_texts)
		return true;
	return withinText(*context->m_texts, units) && context->withinMemory(units * c_textUnitBytes);
}

bool ActionContext::holdSharedMember(uint64_t units, MemoryAccount*& outAccount)
{
	outAccount = nullptr;
	ActionContext* context = t_scopeContext;
	if (!context || !context->m_texts)
		return true;
	if (!withinText(*context->m_texts, units)
		|| !context->admit(context->getMemberCount(), c_maxMembers, 1, c_memberBytes + units * c_textUnitBytes, L"members and properties"))
		return false;
	outAccount = context->m_texts;
	outAccount->chargeMember(units);
	return true;
}

uint64_t ActionContext::getMemberCount() const
{
	return m_memberCount + (m_texts ? m_texts->heldMembers() : 0);
}

uint64_t ActionContext::getMemoryCount() const
{
	uint64_t bytes = uint64_t(getObjectCount()) * c_objectBytes + m_memberCount * c_memberBytes + m_elementRoom * c_elementBytes;
	if (m_texts)
		bytes += m_texts->held() * c_textUnitBytes + m_texts->heldBytes() + m_texts->heldMembers() * c_memberBytes;
	return bytes;
}

bool ActionContext::withinMemory(uint64_t bytes)
{
	const uint64_t held = getMemoryCount();
	if (bytes <= c_maxMemory && held <= c_maxMemory - bytes)
		return true;
	stopRunningScript(this, memoryLine());
	return false;
}

bool ActionContext::admitMemory(uint64_t bytes)
{
	ActionContext* context = t_scopeContext;
	return !context || !context->m_texts || context->withinMemory(bytes);
}

MemoryCharge ActionContext::chargeMemory(uint64_t bytes)
{
	ActionContext* context = t_scopeContext;
	if (!context || !context->m_texts)
		return MemoryCharge();
	context->withinMemory(bytes);
	return MemoryCharge(context->m_texts, bytes);
}

uint64_t ActionContext::getCollectionRegrowths()
{
	return t_collectionRegrowths;
}

uint64_t ActionContext::getCollectionWork()
{
	return t_collectionWork;
}

int32_t ActionContext::getLeftObjectCount()
{
	int32_t count = 0;
	for (const ActionContext* context = t_leftovers; context; context = context->m_nextLeftover)
		count += context->getObjectCount();
	return count;
}

int32_t ActionContext::collectLeftovers(bool now)
{
	// Never while code runs: the interpreter holds objects it does not count.
	if (t_scopeContext)
		return 0;
	// One given up is followed at once by one that is not, whatever the wait.
	bool abortable = !now;
	if (t_leftoverCollection && t_leftoverCollection->isAborted())
	{
		delete t_leftoverCollection;
		t_leftoverCollection = nullptr;
		t_leftoverWaitLeft = 0;
		abortable = false;
	}
	// A share of its own at each frame start, beside the release time: what it frees comes sooner.
	// All it takes when `now`.
	std::optional<ActionObject::ReleaseTime> share;
	auto more = [now] { return now || ActionObject::hasReleaseTime(); };
	int32_t found = 0;
	if (t_leftoverCollection)
	{
		share.emplace(c_leftoverShare);
		if (!t_leftoverCollection->step(more, Collection::c_unitsPerLook, true))
			return 0;
		found = endLeftoverCollection();
		if (!now)
			return found;
	}
	if (!beginLeftoverCollection(now, abortable))
		return found;
	if (!share)
		share.emplace(c_leftoverShare);
	if (!t_leftoverCollection->step(more, Collection::c_unitsPerLook, true))
		return found;
	return found + endLeftoverCollection();
}

bool ActionContext::beginLeftoverCollection(bool now, bool abortable)
{
	bool mayHoldGarbage = now;
	std::vector<ActionContext*> contexts;
	for (ActionContext* context = t_leftovers; context; context = context->m_nextLeftover)
	{
		contexts.push_back(context);
		mayHoldGarbage = mayHoldGarbage || context->m_mayHoldGarbage;
	}
	if (contexts.empty() || !mayHoldGarbage)
		return false;
	if (!now && t_leftoverWaitLeft > 0)
	{
		--t_leftoverWaitLeft;
		return false;
	}
	// Together: what one movie left may name what another left.
	t_leftoverCollection = new Collection(std::move(contexts));
	if (abortable)
		t_leftoverCollection->setAbortable();
	return true;
}

int32_t ActionContext::endLeftoverCollection()
{
	Collection* collection = t_leftoverCollection;
	t_leftoverCollection = nullptr;
	std::vector<const ActionObject*> garbage = collection->takeGarbage();
	delete collection;
	const int32_t found = int32_t(garbage.size());
	ActionObject::dropWhenReleased(std::move(garbage), nullptr);
	// A later movie that keeps reading what an earlier one left lets go of it every frame; what it
	// reads is held, and looking at every leftover each time would find nothing.
	t_leftoverWait = found > 0 ? 0 : std::min(std::max(1, t_leftoverWait * 2), c_maxLeftoverWait);
	t_leftoverWaitLeft = t_leftoverWait;
	return found;
}

void ActionContext::advanceLeftovers()
{
	// What a teardown left is looked at on no script's time.
	if (t_leftoverCollection && !ActionObject::isLeftToFrameStarts())
		t_leftoverCollection->step([] { return false; }, c_collectedPerNewObject, false);
}

void ActionContext::unlistLeftovers()
{
	while (t_leftovers)
		t_leftovers->unlist();
}

int32_t ActionContext::collectCycles()
{
	if (m_openScopes > 0 || m_ending)
		return 0;
	const Ref<ActionContext> keep(this);
	ActionContext* self = this;
	std::vector<const ActionObject*> garbage = findGarbage(&self, 1);
	m_mayHoldGarbage = false;
	const int32_t found = int32_t(garbage.size());
	// Each lets go of what it holds, then of itself, as a release does, so that a large collection is
	// spread over frames too.
	ActionObject::dropWhenReleased(std::move(garbage), this);
	return found;
}

std::vector<const ActionObject*> ActionContext::findGarbage(ActionContext* const* contexts, size_t contextCount)
{
	Collection collection(std::vector<ActionContext*>(contexts, contexts + contextCount));
	collection.step([] { return true; }, Collection::c_unitsPerLook, true);
	return collection.takeGarbage();
}

void ActionContext::touch(const ActionObject* object, bool letGo)
{
	object->m_owner->m_collection->touch(object->m_owner, object->m_ownerSlot, letGo);
}

ActionContext::Collection::Collection(std::vector<ActionContext*> contexts)
:	m_contexts(std::move(contexts))
{
	size_t count = 0;
	for (ActionContext* context : m_contexts)
	{
		context->m_collection = this;
		context->m_firstIndex = count;
		context->m_collectedCount = context->m_objects.size();
		context->m_mayHoldGarbage = false;
		count += context->m_objects.size();
	}
	m_outside.assign(count, 0);
	m_state.assign(count, Unknown);
	m_pending.reserve(count);
}

ActionContext::Collection::~Collection()
{
	for (ActionContext* context : m_contexts)
	{
		context->m_collection = nullptr;
		context->closeGaps();
	}
	// An ended context whose last object went meanwhile goes now.
	for (ActionContext* context : m_contexts)
	{
		if (context->m_ended && context->m_objects.empty())
			context->dropOwnReference();
	}
}

int64_t ActionContext::Collection::indexOf(const ActionObject* object) const
{
	const ActionContext* owner = object ? object->m_owner : nullptr;
	if (!owner || owner->m_collection != this || object->m_ownerSlot >= owner->m_collectedCount)
		return -1;
	return int64_t(owner->m_firstIndex + object->m_ownerSlot);
}

ActionObject* ActionContext::Collection::objectAt(size_t index) const
{
	// The context whose numbers are the last to start at or below the index.
	const auto it = std::upper_bound(m_contexts.begin(), m_contexts.end(), index,
		[](size_t i, const ActionContext* context) { return i < context->m_firstIndex; });
	const ActionContext* context = *(it - 1);
	return context->m_objects[index - context->m_firstIndex];
}

void ActionContext::Collection::touch(ActionContext* owner, uint32_t slot, bool letGo)
{
	if (letGo && m_abortable && (m_phase == Phase::Counting || m_phase == Phase::Marking))
		m_aborted = true;
	if (m_aborted || slot >= owner->m_collectedCount)
		return;
	keep(owner->m_firstIndex + slot);
}

void ActionContext::Collection::keep(size_t index)
{
	if (m_state[index] != Unknown)
		return;
	m_state[index] = Kept;
	appendSized(m_pending, uint32_t(index));
	++m_known;
}

bool ActionContext::Collection::beginCount(size_t index, const ActionObject* object)
{
	// An object not on the object heap has an owner that no count shows. One whose count is 0 is
	// being destroyed (its release may be what ends its context): it is left alone, and what it
	// still holds counts as held from elsewhere. The reference of the queue of objects waiting to be
	// destroyed holds nothing from elsewhere: that queue lets go of it.
	const int32_t references = object->getReferenceCount();
	if (!object->isOnObjectHeap())
		m_outside[index] += 1;
	else if (references <= 0)
	{
		m_outside[index] += references;
		if (m_state[index] == Unknown)
			++m_known;
		m_state[index] = Dying;
		return false;
	}
	else
		m_outside[index] += references - (object->isWaiting() ? 1 : 0);
	return true;
}

bool ActionContext::Collection::visitPiece(const ActionObject* object, const ActionObject::ReferenceVisitor& visitor, uint32_t budget, uint32_t& spent)
{
	// Most objects fit the budget whole.
	if (m_visit.part == ActionObject::VisitCursor::Members && !m_visit.named)
	{
		const size_t held = object->getHeldCount();
		if (held <= budget)
		{
			object->visitReferences(visitor);
			spent += uint32_t(held);
			return true;
		}
	}
	switch (object->visitSomeReferences(visitor, m_visit, budget, spent))
	{
	case ActionObject::Visited::Partly:
		return false;
	case ActionObject::Visited::Moved:
		// Its elements moved meanwhile, so some were passed over or met twice: counted, it counts as
		// held from elsewhere, and its marking visits them all; marked, it goes on from the first.
		if (m_phase == Phase::Counting)
		{
			keep(m_visiting);
			return true;
		}
		return false;
	case ActionObject::Visited::Whole:
		break;
	}
	return true;
}

void ActionContext::Collection::beginMarking()
{
	// What is held from elsewhere keeps everything it reaches.
	for (size_t i = 0; i < m_outside.size(); ++i)
	{
		if (m_outside[i] > 0)
			keep(i);
	}
	m_phase = Phase::Marking;
}

template <typename More>
bool ActionContext::Collection::step(More more, uint32_t unitsPerLook, bool mayTake)
{
	if (m_aborted)
		return false;
	uint32_t sinceLook = 0;
	auto tired = [&](uint32_t units) {
		t_collectionWork += units;
		sinceLook += units;
		if (sinceLook < unitsPerLook)
			return false;
		sinceLook = 0;
		return !more();
	};
	const ActionObject::ReferenceVisitor counted = [&](const ActionObject* held) {
		const int64_t i = indexOf(held);
		if (i >= 0)
			--m_outside[size_t(i)];
	};
	const ActionObject::ReferenceVisitor marked = [&](const ActionObject* held) {
		const int64_t i = indexOf(held);
		if (i >= 0)
			keep(size_t(i));
	};
	size_t index = 0;
	const ActionObject* object = nullptr;
	// An object whose visit an earlier step left goes on, unless it was destroyed meanwhile: what it
	// held was let go of then, and so counts as held from elsewhere.
	const ActionObject* visiting = m_visiting != c_none ? objectAt(m_visiting) : nullptr;
	if (!visiting)
		m_visiting = c_none;
	while (m_phase == Phase::Counting)
	{
		// The object itself is a unit, each reference it holds one more.
		uint32_t spent = 1;
		if (m_visiting == c_none)
		{
			if (!advance(index, object))
			{
				beginMarking();
				break;
			}
			// A gap is an object destroyed meanwhile.
			if (object && beginCount(index, object))
			{
				m_visiting = index;
				visiting = object;
				m_visit.restart();
			}
		}
		if (m_visiting != c_none && visitPiece(visiting, counted, unitsPerLook - sinceLook, spent))
			m_visiting = c_none;
		if (tired(spent))
			return false;
	}
	while (m_phase == Phase::Marking)
	{
		uint32_t spent = 1;
		if (m_visiting == c_none)
		{
			if (m_pending.empty())
			{
				if (!mayTake)
					return false;
				m_phase = Phase::Taking;
				m_context = 0;
				m_slot = 0;
				m_garbage.reserve(m_state.size() - m_known);
				break;
			}
			m_visiting = m_pending.back();
			m_pending.pop_back();
			visiting = objectAt(m_visiting);
			m_visit.restart();
		}
		if (!visiting || visitPiece(visiting, marked, unitsPerLook - sinceLook, spent))
			m_visiting = c_none;
		if (tired(spent))
			return false;
	}
	// The rest hold only one another, or wait to be destroyed. Nothing holds them that could let go
	// of them meanwhile but the queue of waiting ones, whose end leaves a gap.
	while (m_phase == Phase::Taking)
	{
		if (!advance(index, object))
		{
			m_phase = Phase::Done;
			break;
		}
		if (object && m_state[index] == Unknown)
		{
			object->Object::addReference();
			appendSized(m_garbage, object);
			if (tired(1))
				return false;
		}
	}
	return true;
}

bool ActionContext::Collection::advance(size_t& outIndex, const ActionObject*& outObject)
{
	while (m_context < m_contexts.size() && m_slot == m_contexts[m_context]->m_collectedCount)
	{
		++m_context;
		m_slot = 0;
	}
	if (m_context == m_contexts.size())
		return false;
	const ActionContext* context = m_contexts[m_context];
	outIndex = context->m_firstIndex + m_slot;
	outObject = context->m_objects[m_slot++];
	return true;
}

bool ActionContext::admit(uint64_t held, uint64_t bound, uint64_t count, uint64_t bytes, const wchar_t* what)
{
	if (count > bound || held > bound - count)
	{
		stopRunningScript(this, boundLine(bound, what));
		return false;
	}
	return bytes == 0 || withinMemory(bytes);
}

bool ActionContext::holdMembers(uint64_t count)
{
	if (!admit(getMemberCount(), c_maxMembers, count, count * c_memberBytes, L"members and properties"))
		return false;
	m_memberCount += count;
	return true;
}

bool ActionContext::holdElements(uint64_t count)
{
	// Their bytes are counted with the room that holds them (holdElementRoom), taken before they are.
	if (!admit(m_elementCount, c_maxElements, count, 0, L"array elements"))
		return false;
	m_elementCount += count;
	return true;
}

bool ActionContext::holdElementRoom(uint64_t count)
{
	if (!withinMemory(count * c_elementBytes))
		return false;
	m_elementRoom += count;
	return true;
}

bool ActionContext::admitObjects(uint32_t count)
{
	if (count > c_maxObjects - std::min<size_t>(m_objects.size(), c_maxObjects))
	{
		stopRunningScript(this, objectsLine());
		return false;
	}
	return withinMemory(uint64_t(count) * c_objectBytes);
}

bool ActionContext::admitText(uint64_t length)
{
	return !m_vm || m_vm->admitText(length);
}

bool ActionContext::chargeWork(uint64_t units)
{
	return !m_vm || m_vm->chargeWork(units);
}

void scriptWarning(ActionContext* context, const std::wstring& line)
{
	if (context)
		context->warning(line);
	else
		log::warning << line << Endl;
}

void scriptError(ActionContext* context, const std::wstring& line)
{
	if (context)
		context->error(line);
	else
		log::error << line << Endl;
}

void ActionContext::getInstances(std::vector<Ref<ActionObject>>& outInstances) const
{
	outInstances.assign(m_instances.begin(), m_instances.end());
}

void ActionContext::clearFrameListeners()
{
	m_frameListeners.clear();
}

bool ActionContext::addFrameListener(ActionObject* listener)
{
	if (m_ending)
		return false;
	ActionValue onFrame;
	if (!listener || !listener->getLocalMember(L"onFrame", onFrame))
		return true;
	Ref<ActionFunction> function = onFrame.getFunction();
	return !function || m_frameListeners.add(listener, function);
}

void ActionContext::removeFrameListener(ActionObject* listener)
{
	m_frameListeners.removeFirst(listener);
}

void ActionContext::notifyFrameListeners(float time)
{
	ActionValue* argument = m_pool.alloc(1);
	if (!argument)
		return;
	*argument = ActionValue(time);
	m_frameListeners.walk([&](const FrameListener& entry) {
		entry.function->callWithArguments(this, entry.listener, ActionValueArray(argument, 1));
	});
}

}
