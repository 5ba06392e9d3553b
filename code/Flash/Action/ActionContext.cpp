#include "Flash/Action/ActionContext.h"

#include <algorithm>
#include "Core/Log/Log.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionContext", ActionContext, Object)

namespace
{

thread_local ActionContext* t_scopeContext = nullptr;

}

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
{
}

ActionContext::~ActionContext()
{
	// Listeners, then the pool, then the global object and the movie.
	m_frameListeners.clear();
	m_pool.flush();
	m_global = nullptr;
	m_movie = nullptr;
	m_vm = nullptr;
	// A context that ends inside the destruction of an object may have objects whose last release
	// still waits: they go first, so that the collection below counts only references really held.
	ActionObject::drainReleases();
	// Then the cycles no teardown broke; objects still held elsewhere outlive the context and forget it.
	breakCycles();
	for (ActionObject* object : m_objects)
		object->m_owner = nullptr;
	m_objects.clear();
}

void ActionContext::adoptObject(ActionObject* object)
{
	ActionContext* context = t_scopeContext;
	if (!context)
		return;
	object->m_owner = context;
	object->m_ownerSlot = uint32_t(context->m_objects.size());
	context->m_objects.push_back(object);
}

void ActionContext::forgetObject(ActionObject* object)
{
	// The last object takes the slot.
	const uint32_t slot = object->m_ownerSlot;
	ActionObject* last = m_objects.back();
	m_objects[slot] = last;
	last->m_ownerSlot = slot;
	m_objects.pop_back();
	object->m_owner = nullptr;
}

int32_t ActionContext::collectCycles()
{
	if (m_openScopes > 0)
		return 0;
	Ref<ActionContext> keep(this);
	return breakCycles();
}

int32_t ActionContext::breakCycles()
{
	// Trial deletion: what is left of an object's reference count after the references the
	// objects hold of one another are taken off is held from elsewhere.
	enum State : uint8_t { Unknown, Kept, Dying };
	const uint32_t count = uint32_t(m_objects.size());
	auto slotOf = [this](const ActionObject* object) -> int64_t {
		return object && object->m_owner == this ? int64_t(object->m_ownerSlot) : -1;
	};
	std::vector<int32_t> outside(count);
	std::vector<uint8_t> state(count, Unknown);
	for (uint32_t i = 0; i < count; ++i)
	{
		// An object not on the object heap has an owner that no count shows. One whose count is
		// 0 is being destroyed (its release may be what ends this context): it is left alone, and
		// what it still holds counts as held from elsewhere.
		const ActionObject* object = m_objects[i];
		if (!object->isOnObjectHeap())
			outside[i] = 1;
		else if ((outside[i] = object->getReferenceCount()) <= 0)
			state[i] = Dying;
	}
	for (uint32_t i = 0; i < count; ++i)
	{
		if (state[i] == Dying)
			continue;
		m_objects[i]->visitReferences([&](const ActionObject* held) {
			const int64_t slot = slotOf(held);
			if (slot >= 0)
				--outside[size_t(slot)];
		});
	}

	// What is held from elsewhere keeps everything it reaches.
	std::vector<uint32_t> pending;
	for (uint32_t i = 0; i < count; ++i)
	{
		if (state[i] == Unknown && outside[i] > 0)
		{
			state[i] = Kept;
			pending.push_back(i);
		}
	}
	while (!pending.empty())
	{
		const ActionObject* object = m_objects[pending.back()];
		pending.pop_back();
		object->visitReferences([&](const ActionObject* held) {
			const int64_t slot = slotOf(held);
			if (slot >= 0 && state[size_t(slot)] == Unknown)
			{
				state[size_t(slot)] = Kept;
				pending.push_back(uint32_t(slot));
			}
		});
	}

	// The rest hold only one another: held here while each lets go, freed when these go.
	std::vector<Ref<ActionObject>> cycles;
	for (uint32_t i = 0; i < count; ++i)
	{
		if (state[i] == Unknown)
			cycles.push_back(Ref<ActionObject>(m_objects[i]));
	}
	for (const Ref<ActionObject>& object : cycles)
		object->dropReferences();
	const int32_t broken = int32_t(cycles.size());
	cycles.clear();
	return broken;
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
	// Moved out first: releasing a listener may reach back into this context.
	std::vector<FrameListener> listeners;
	listeners.swap(m_frameListeners);
}

void ActionContext::addFrameListener(ActionObject* listener)
{
	ActionValue onFrame;
	if (!listener || !listener->getLocalMember(L"onFrame", onFrame))
		return;
	Ref<ActionFunction> function = onFrame.getFunction();
	if (function)
		m_frameListeners.push_back({ Ref<ActionObject>(listener), function });
}

void ActionContext::removeFrameListener(ActionObject* listener)
{
	auto it = std::find_if(m_frameListeners.begin(), m_frameListeners.end(),
		[&](const FrameListener& entry) { return entry.listener.ptr() == listener; });
	if (it != m_frameListeners.end())
		m_frameListeners.erase(it);
}

void ActionContext::notifyFrameListeners(float time)
{
	ActionValue* argument = m_pool.alloc(1);
	if (!argument)
		return;
	*argument = ActionValue(time);
	const std::vector<FrameListener> listeners = m_frameListeners;
	for (const FrameListener& entry : listeners)
		entry.onFrame->callWithArguments(this, entry.listener, ActionValueArray(argument, 1));
}

}
