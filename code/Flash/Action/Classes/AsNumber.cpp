/*
 * Boxes a float as a script object: construct makes a Number, and the two natives on the prototype
 * read it back as text or as a plain number. Both natives leave the result unset when "this" is
 * not a Number.
 */
#include "Flash/Action/Classes/AsNumber.h"

#include <limits>
#include "Core/Misc/String.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Number.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsNumber", AsNumber, ActionClass)

Ref<AsNumber> AsNumber::getInstance()
{
	return getSingleInstance<AsNumber>();
}

AsNumber::AsNumber() : ActionClass(L"Number")
{
}

void AsNumber::createPrototype()
{
	using Limits = std::numeric_limits<float>;
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// The limits are those of float, not double: about 3.4e38 here.
	prototype->setMember(L"MAX_VALUE", ActionValue(Limits::max()));
	// The smallest positive normal float, about 1.18e-38, not the most negative number; that one
	// is -MAX_VALUE.
	prototype->setMember(L"MIN_VALUE", ActionValue(Limits::min()));
	prototype->setMember(L"NaN", ActionValue(Limits::quiet_NaN()));
	prototype->setMember(L"NEGATIVE_INFINITY", ActionValue(-Limits::infinity()));
	prototype->setMember(L"POSITIVE_INFINITY", ActionValue(Limits::infinity()));
	prototype->setMember(L"toString", ActionValue(createNativeMethod(this, &AsNumber::Number_toString)));
	prototype->setMember(L"valueOf", ActionValue(createNativeMethod(this, &AsNumber::Number_valueOf)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsNumber::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	// The size is tested first so that a missing argument gives 0 and not the conversion of an
	// undefined value.
	return ActionValue(Ref<Number>(new Number(args.size() > 0 ? args[0].asNumber() : 0.0f)));
}

void AsNumber::Number_toString(CallArgs& ca)
{
	// No radix: arguments are ignored.
	if (const Number* self = checkedCast<Number>(static_cast<Object*>(ca.self)))
		ca.ret = ActionValue(core::toString(self->get()));
}

void AsNumber::Number_valueOf(CallArgs& ca)
{
	// Answers the plain number and not the Number object, so the result is no longer boxed.
	if (const Number* self = checkedCast<Number>(static_cast<Object*>(ca.self)))
		ca.ret = ActionValue(self->get());
}

}
