/*
 * Offers three easing functions that all run the linear curve, so they give the same value for the
 * same input.
 */
#include "Flash/Action/Classes/As_mx_transitions_easing_Back.h"

#include "Flash/Action/Classes/Easing.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_mx_transitions_easing_Back", As_mx_transitions_easing_Back, ActionClass)

Ref<As_mx_transitions_easing_Back> As_mx_transitions_easing_Back::getInstance()
{
	return getSingleInstance<As_mx_transitions_easing_Back>();
}

As_mx_transitions_easing_Back::As_mx_transitions_easing_Back() : ActionClass(L"Back")
{
}

void As_mx_transitions_easing_Back::createPrototype()
{
	// easing::call turns the curve into a script function body. Time 1, begin 10, change 20 and
	// duration 4 give 15.
	setMember(L"prototype", ActionValue(easing::createPrototype({
		{ L"easeIn", &easing::call<&easing::linear> },
		{ L"easeInOut", &easing::call<&easing::linear> },
		{ L"easeOut", &easing::call<&easing::linear> }
	})));
}

ActionValue As_mx_transitions_easing_Back::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
