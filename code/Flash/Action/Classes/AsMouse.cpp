/*
 * Connects a movie's mouse events with its script listeners. Scripts add and remove listeners
 * through static methods that find the object by "this", while the player dispatches to the same
 * list from the inline methods of the header. No button state or position is stored, so the
 * listener list is all that the reference methods have to handle.
 */
#include "Flash/Action/Classes/AsMouse.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsMouse", AsMouse, ActionClass)

namespace
{

// As Key's methods, these find their Mouse object through "this".
AsMouse* mouseOf(const CallArgs& ca)
{
	return checkedCast<AsMouse>(static_cast<Object*>(ca.self));
}

}

Ref<AsMouse> AsMouse::create()
{
	// As with Key, the prototype is built right after construction, before anyone can use the
	// object.
	Ref<AsMouse> mouse(new AsMouse());
	mouse->createPrototype();
	return mouse;
}

AsMouse::AsMouse() : ActionClass(L"Mouse")
{
}

void AsMouse::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"addListener", ActionValue(createNativeMethod(&AsMouse::Mouse_addListener)));
	prototype->setMember(L"removeListener", ActionValue(createNativeMethod(&AsMouse::Mouse_removeListener)));
	// show and hide exist so that scripts can call them, but they leave the cursor alone.
	prototype->setMember(L"show", ActionValue(createNativeMethod(&AsMouse::Mouse_empty)));
	prototype->setMember(L"hide", ActionValue(createNativeMethod(&AsMouse::Mouse_empty)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsMouse::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsMouse::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	// The base class reports its own references; the listeners live outside them and are added
	// here.
	ActionClass::visitOtherReferences(visitor);
	m_listeners.visitReferences(visitor);
}

void AsMouse::dropReferences()
{
	ActionClass::dropReferences();
	m_listeners.clear();
}

void AsMouse::Mouse_addListener(CallArgs& ca)
{
	if (AsMouse* mouse = mouseOf(ca))
		mouse->m_listeners.add(ca.args[0]);
}

void AsMouse::Mouse_removeListener(CallArgs& ca)
{
	if (AsMouse* mouse = mouseOf(ca))
		mouse->m_listeners.remove(ca.args[0]);
}

void AsMouse::Mouse_empty(CallArgs& /*ca*/)
{
}

}
