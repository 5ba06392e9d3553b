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

std::wstring boundLine(uint64_t bound, const wchar_t* what)
{
	return L"more than " + std::to_wstring(bound) + L" " + what + L" in one movie";
}

const std::wstring& objectsLine()
{
	static const std::wstring c_line = boundLine(ActionContext::c_maxObjects, L"script objects");
	return c_line;
}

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
	m_ending = true;
	// Listeners, then the pool, then the global object and the movie.
	m_frameListeners.clear();
	m_pool.flush();
	m_global = nullptr;
	m_movie = nullptr;
	m_vm = nullptr;
	// The cycles no teardown broke. Objects still held elsewhere outlive the context and forget it,
	// as do those let go of here, once they are found.
	std::vector<const ActionObject*> garbage = findGarbage();
	for (ActionObject* object : m_objects)
		object->m_owner = nullptr;
	m_objects.clear();
	ActionObject::dropWhenReleased(std::move(garbage), nullptr);
}

void ActionContext::adoptObject(ActionObject* object)
{
	ActionContext* context = t_scopeContext;
	if (!context)
		return;
	object->m_owner = context;
	object->m_ownerSlot = uint32_t(context->m_objects.size());
	context->m_objects.push_back(object);
	// The object is made all the same: its maker is native code that cannot fail. The script stops
	// at its next action, and runs no more while the movie holds this many (withinBounds).
	if (context->m_objects.size() > c_maxObjects)
		stopRunningScript(context, objectsLine());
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
	const Ref<ActionContext> keep(this);
	std::vector<const ActionObject*> garbage = findGarbage();
	const int32_t found = int32_t(garbage.size());
	// Each lets go of what it holds, then of itself, as a release does, so that a large collection is
	// spread over frames too.
	ActionObject::dropWhenReleased(std::move(garbage), this);
	return found;
}

std::vector<const ActionObject*> ActionContext::findGarbage() const
{
	// Trial deletion: what is left of an object's reference count after the references the
	// objects hold of one another are taken off is held from elsewhere. One pass looks at each
	// object once: its count, and the references it holds.
	enum State : uint8_t { Unknown, Kept, Dying };
	const uint32_t count = uint32_t(m_objects.size());
	auto slotOf = [this](const ActionObject* object) -> int64_t {
		return object && object->m_owner == this ? int64_t(object->m_ownerSlot) : -1;
	};
	std::vector<int32_t> outside(count, 0);
	std::vector<uint8_t> state(count, Unknown);
	for (uint32_t i = 0; i < count; ++i)
	{
		// An object not on the object heap has an owner that no count shows. One whose count is
		// 0 is being destroyed (its release may be what ends this context): it is left alone, and
		// what it still holds counts as held from elsewhere. The reference of the queue of objects
		// waiting to be destroyed holds nothing from elsewhere: that queue lets go of it. Every
		// other object is held here meanwhile, as the garbage is handed over held.
		const ActionObject* object = m_objects[i];
		const int32_t references = object->getReferenceCount();
		if (!object->isOnObjectHeap())
			outside[i] += 1;
		else if (references <= 0)
		{
			outside[i] += references;
			state[i] = Dying;
			continue;
		}
		else
			outside[i] += references - (object->isWaiting() ? 1 : 0);
		object->addReference();
		object->visitReferences([&](const ActionObject* held) {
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

	// The rest hold only one another, or wait to be destroyed; what is kept is let go of again,
	// which destroys none of it.
	std::vector<const ActionObject*> garbage;
	for (uint32_t i = 0; i < count; ++i)
	{
		const ActionObject* object = m_objects[i];
		if (state[i] == Unknown)
			garbage.push_back(object);
		else if (state[i] == Kept)
			object->Object::release();
	}
	return garbage;
}

bool ActionContext::hold(uint64_t& held, uint64_t bound, uint64_t count, const wchar_t* what)
{
	if (count > bound || held > bound - count)
	{
		stopRunningScript(this, boundLine(bound, what));
		return false;
	}
	held += count;
	return true;
}

bool ActionContext::admitObjects(uint32_t count)
{
	if (count > c_maxObjects - std::min<size_t>(m_objects.size(), c_maxObjects))
	{
		stopRunningScript(this, objectsLine());
		return false;
	}
	return true;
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
