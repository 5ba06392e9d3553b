#pragma once

#include <cstdint>
#include "Core/RefArray.h"
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

class ActionContext;

/*! The listener objects of the Key and Mouse classes, in the order they were added; an object
 * added twice is called twice. A dispatch calls each listener's handler member (found through
 * its prototype chain) when it is a function, with the listener as "this" and no arguments;
 * listeners added or removed by a handler count from the next dispatch on.
 */
class ListenerList
{
public:
	//! The value converted to an object (primitives are boxed); nothing for undefined and null.
	void add(const ActionValue& value);

	//! Every entry that is the same object as the value converted to an object.
	void remove(const ActionValue& value);

	void dispatch(ActionContext* context, const wchar_t* handlerName) const;

	uint32_t size() const { return m_listeners.size(); }

	void clear();

private:
	RefArray<ActionObject> m_listeners;
};

}
