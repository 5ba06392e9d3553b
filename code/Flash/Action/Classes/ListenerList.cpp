#include "Flash/Action/Classes/ListenerList.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFrame.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/ActionValuePoolMark.h"

namespace korvane::flash
{

void ListenerList::add(const ActionValue& value)
{
	if (Ref<ActionObject> object = value.asObject())
		m_listeners.push_back(object);
}

void ListenerList::remove(const ActionValue& value)
{
	const Ref<ActionObject> object = value.asObject();
	RefArray<ActionObject> kept;
	for (ActionObject* listener : m_listeners)
	{
		if (listener != object.ptr())
			kept.push_back(listener);
	}
	m_listeners = kept;
}

void ListenerList::dispatch(ActionContext* context, const wchar_t* handlerName) const
{
	if (!context)
		return;
	const RefArray<ActionObject> listeners = m_listeners;
	for (ActionObject* listener : listeners)
	{
		ActionValue member;
		if (!listener->getMember(handlerName, member) || !member.isObject())
			continue;
		Ref<ActionFunction> function = member.getFunction();
		if (!function)
			continue;
		ActionValuePoolMark mark(context->getPool());
		ActionFrame frame(context, nullptr, nullptr, 0, 4, nullptr, nullptr);
		function->call(&frame, listener);
	}
}

void ListenerList::clear()
{
	RefArray<ActionObject> listeners;
	listeners.swap(m_listeners);
}

}
