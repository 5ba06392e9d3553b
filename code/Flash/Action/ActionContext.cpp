#include "Flash/Action/ActionContext.h"

#include <algorithm>
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/IActionVM.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionContext", ActionContext, Object)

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
}

bool ActionContext::admitText(uint64_t length)
{
	return !m_vm || m_vm->admitText(length);
}

bool ActionContext::chargeWork(uint64_t units)
{
	return !m_vm || m_vm->chargeWork(units);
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
