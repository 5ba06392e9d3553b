/*
 * Works out once, at construction, what "super" means for self: one step to its prototype, then
 * one more to the prototype and constructor above. Calls go to that constructor, lookups by name
 * to the "__proto__" member set here.
 */
#include "Flash/Action/ActionSuper.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionSuper", ActionSuper, ActionFunction)

ActionSuper::ActionSuper(ActionObject* self)
:	ActionFunction(L"super")
,	m_self(self)
{
	ActionValue classPrototype;
	if (self && self->getMember(L"__proto__", classPrototype) && classPrototype.isObject() && classPrototype.getObject())
	{
		ActionObject* prototype = classPrototype.getObject();
		ActionValue value;
		if (prototype->getLocalMember(L"__proto__", value) && value.isObject())
			m_superPrototype = value.getObject();
		// Read from the prototype's own members, since an inherited "__constructor__" would belong
		// to another level of the chain.
		if (prototype->getLocalMember(L"__constructor__", value) && value.isObject())
			m_superConstructor = value.getFunction();
		// Without one of its own, the function that the superclass's prototype yields is taken; it
		// may be null, and call then gives undefined.
		if (!m_superConstructor && m_superPrototype)
			m_superConstructor = ActionValue(m_superPrototype).getFunction();
	}
	setMember(L"__proto__", ActionValue(m_superPrototype.ptr()));
}

ActionSuper::~ActionSuper()
{
	m_self = nullptr;
	m_superPrototype = nullptr;
	m_superConstructor = nullptr;
}

void ActionSuper::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	ActionFunction::visitOtherReferences(visitor);
	visitHeld(visitor, { m_superConstructor.ptr(), m_superPrototype.ptr(), m_self.ptr() });
}

void ActionSuper::dropReferences()
{
	ActionFunction::dropReferences();
	m_self = nullptr;
	m_superPrototype = nullptr;
	m_superConstructor = nullptr;
}

ActionValue ActionSuper::call(ActionFrame* callerFrame, ActionObject* self)
{
	return m_superConstructor ? m_superConstructor->call(callerFrame, self) : ActionValue();
}

ActionValue ActionSuper::callWithArguments(ActionContext* /*context*/, ActionObject* /*self*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
