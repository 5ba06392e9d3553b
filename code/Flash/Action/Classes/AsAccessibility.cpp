/*
 * Sets up the script class Accessibility: createPrototype hangs two native methods on a fresh
 * prototype object, and both answer without looking at their arguments or at any state.
 */
#include "Flash/Action/Classes/AsAccessibility.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsAccessibility", AsAccessibility, ActionClass)

Ref<AsAccessibility> AsAccessibility::getInstance()
{
	return getSingleInstance<AsAccessibility>();
}

AsAccessibility::AsAccessibility() : ActionClass(L"Accessibility")
{
}

void AsAccessibility::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	// The link goes to the Object class instance itself, not to its "prototype" member.
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"isActive", ActionValue(createNativeMethod(this, &AsAccessibility::Accessibility_isActive)));
	prototype->setMember(L"updateProperties", ActionValue(createNativeMethod(this, &AsAccessibility::Accessibility_updateProperties)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsAccessibility::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsAccessibility::Accessibility_isActive(CallArgs& ca)
{
	// Set explicitly, so that a script reads a real boolean; the other method leaves the return
	// value untouched.
	ca.ret = ActionValue(false);
}

void AsAccessibility::Accessibility_updateProperties(CallArgs& /*ca*/)
{
}

}
