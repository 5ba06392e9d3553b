/*
 * Offers three easing functions, of which easeOut swings around the end value while easeIn and
 * easeInOut follow the linear curve.
 */
#include "Flash/Action/Classes/As_mx_transitions_easing_Elastic.h"

#include "Flash/Action/Classes/Easing.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_mx_transitions_easing_Elastic", As_mx_transitions_easing_Elastic, ActionClass)

Ref<As_mx_transitions_easing_Elastic> As_mx_transitions_easing_Elastic::getInstance()
{
	return getSingleInstance<As_mx_transitions_easing_Elastic>();
}

As_mx_transitions_easing_Elastic::As_mx_transitions_easing_Elastic() : ActionClass(L"Elastic")
{
}

void As_mx_transitions_easing_Elastic::createPrototype()
{
	// The curve is chosen per name at compile time, through the template argument of easing::call,
	// so each entry is a plain function.
	setMember(L"prototype", ActionValue(easing::createPrototype({
		{ L"easeIn", &easing::call<&easing::linear> },
		{ L"easeInOut", &easing::call<&easing::linear> },
		{ L"easeOut", &easing::call<&easing::elasticOut> }
	})));
}

ActionValue As_mx_transitions_easing_Elastic::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
