#include "Flash/Action/ActionContext.h"

#include <algorithm>
#include "Core/Log/Log.h"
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

void ActionContext::warning(const std::wstring& line)
{
	if (m_warnings.size() >= MaxWarningLines || !m_warnings.insert(line).second)
		return;
	log::warning << line << Endl;
	if (m_warnings.size() == MaxWarningLines)
		log::warning << L"Script warnings of this movie beyond " << int32_t(MaxWarningLines) << L" different lines are not written" << Endl;
}

void scriptWarning(ActionContext* context, const std::wstring& line)
{
	if (context)
		context->warning(line);
	else
		log::warning << line << Endl;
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
