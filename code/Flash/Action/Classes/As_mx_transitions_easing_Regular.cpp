/*
 * Offers three cubic easing functions, one curve each for a slow start, a slow end and both.
 */
#include "Flash/Action/Classes/As_mx_transitions_easing_Regular.h"

#include "Flash/Action/Classes/Easing.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_mx_transitions_easing_Regular", As_mx_transitions_easing_Regular, ActionClass)

Ref<As_mx_transitions_easing_Regular> As_mx_transitions_easing_Regular::getInstance()
{
	return getSingleInstance<As_mx_transitions_easing_Regular>();
}

As_mx_transitions_easing_Regular::As_mx_transitions_easing_Regular() : ActionClass(L"Regular")
{
}

void As_mx_transitions_easing_Regular::createPrototype()
{
	// Halfway through a change of 8 from 0, easeIn gives 1, easeInOut 4 and easeOut 7.
	setMember(L"prototype", ActionValue(easing::createPrototype({
		{ L"easeIn", &easing::call<&easing::regularIn> },
		{ L"easeInOut", &easing::call<&easing::regularInOut> },
		{ L"easeOut", &easing::call<&easing::regularOut> }
	})));
}

ActionValue As_mx_transitions_easing_Regular::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
