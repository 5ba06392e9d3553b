/*
 * Offers four easing functions under different names, all backed by the linear curve, so a script
 * may use them interchangeably.
 */
#include "Flash/Action/Classes/As_mx_transitions_easing_None.h"

#include "Flash/Action/Classes/Easing.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_mx_transitions_easing_None", As_mx_transitions_easing_None, ActionClass)

Ref<As_mx_transitions_easing_None> As_mx_transitions_easing_None::getInstance()
{
	return getSingleInstance<As_mx_transitions_easing_None>();
}

As_mx_transitions_easing_None::As_mx_transitions_easing_None() : ActionClass(L"None")
{
}

void As_mx_transitions_easing_None::createPrototype()
{
	setMember(L"prototype", ActionValue(easing::createPrototype({
		{ L"easeIn", &easing::call<&easing::linear> },
		{ L"easeInOut", &easing::call<&easing::linear> },
		{ L"easeOut", &easing::call<&easing::linear> },
		{ L"easeNone", &easing::call<&easing::linear> }
	})));
}

// Yields undefined whatever the arguments; the functions live on the prototype and need no object
// of their own.
ActionValue As_mx_transitions_easing_None::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
