/*
 * Offers easeIn, easeInOut and easeOut, all backed by the linear curve: a quarter of the way
 * through a change of 100 from 0, each gives 25.
 */
#include "Flash/Action/Classes/As_mx_transitions_easing_Bounce.h"

#include "Flash/Action/Classes/Easing.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_mx_transitions_easing_Bounce", As_mx_transitions_easing_Bounce, ActionClass)

Ref<As_mx_transitions_easing_Bounce> As_mx_transitions_easing_Bounce::getInstance()
{
	return getSingleInstance<As_mx_transitions_easing_Bounce>();
}

As_mx_transitions_easing_Bounce::As_mx_transitions_easing_Bounce() : ActionClass(L"Bounce")
{
}

void As_mx_transitions_easing_Bounce::createPrototype()
{
	setMember(L"prototype", ActionValue(easing::createPrototype({
		{ L"easeIn", &easing::call<&easing::linear> },
		{ L"easeInOut", &easing::call<&easing::linear> },
		{ L"easeOut", &easing::call<&easing::linear> }
	})));
}

// Arguments are ignored and no native object is made, since the functions need no state.
ActionValue As_mx_transitions_easing_Bounce::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
