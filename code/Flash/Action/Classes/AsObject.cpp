/*
 * Supplies the prototype of the script class Object, with natives that act directly on the call's
 * "this", whatever its class. Property and conversion calls are passed on to the object itself,
 * while registerClass works on the global object of the calling context. A native that lacks its
 * "this" or its context returns early and leaves the result unset.
 */
#include "Flash/Action/Classes/AsObject.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/CreateNativeMethod.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsObject", AsObject, ActionClass)

Ref<AsObject> AsObject::getInstance()
{
	return getSingleInstance<AsObject>();
}

AsObject::AsObject() : ActionClass(L"Object")
{
}

void AsObject::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"addProperty", ActionValue(createNativeMethod(this, &AsObject::Object_addProperty)));
	prototype->setMember(L"hasOwnProperty", ActionValue(createNativeMethod(this, &AsObject::Object_hasOwnProperty)));
	prototype->setMember(L"isPropertyEnumerable", ActionValue(createNativeMethod(this, &AsObject::Object_isPropertyEnumerable)));
	prototype->setMember(L"isPrototypeOf", ActionValue(createNativeMethod(this, &AsObject::Object_isPrototypeOf)));
	prototype->setMember(L"registerClass", ActionValue(createNativeMethod(this, &AsObject::Object_registerClass)));
	prototype->setMember(L"toString", ActionValue(createNativeMethod(this, &AsObject::Object_toString)));
	prototype->setMember(L"unwatch", ActionValue(createNativeMethod(this, &AsObject::Object_unwatch)));
	prototype->setMember(L"valueOf", ActionValue(createNativeMethod(this, &AsObject::Object_valueOf)));
	prototype->setMember(L"watch", ActionValue(createNativeMethod(this, &AsObject::Object_watch)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsObject::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue(Ref<ActionObject>(new ActionObject(this)));
}

void AsObject::Object_addProperty(CallArgs& ca)
{
	if (!ca.self)
		return;
	// The arguments are name, getter and setter in that order. Nothing is written to ca.ret, so
	// the script is not told whether the property was made.
	ca.self->addProperty(ca.args[0].asString(), ca.args[1].getFunction(), ca.args[2].getFunction());
}

void AsObject::Object_hasOwnProperty(CallArgs& ca)
{
	// Only the presence of the property is tested; its value is not looked at.
	if (ca.self)
		ca.ret = ActionValue(ca.self->getLocalProperty(ca.args[0].asString()) != nullptr);
}

void AsObject::Object_isPropertyEnumerable(CallArgs& ca)
{
	ca.ret = ActionValue(true);
}

void AsObject::Object_isPrototypeOf(CallArgs& ca)
{
	ca.ret = ActionValue(false);
}

void AsObject::Object_registerClass(CallArgs& ca)
{
	// Classes are registered as members of the global object, so a registered name shares its
	// space with the script's other globals and replaces one of the same name.
	ActionObject* global = ca.context ? ca.context->getGlobal() : nullptr;
	if (!global)
		return;
	const std::wstring name = ca.args[0].asString();
	// Without a second argument the call removes the name, and the result is the answer of
	// deleteMember.
	if (ca.args.size() < 2)
		ca.ret = ActionValue(global->deleteMember(name));
	else if (ca.args[1].isObject())
	{
		// Only an object is accepted as a class. For anything else the answer is false and an
		// earlier registration under that name stays.
		global->setMember(name, ca.args[1]);
		ca.ret = ActionValue(true);
	}
	else
		ca.ret = ActionValue(false);
}

void AsObject::Object_toString(CallArgs& ca)
{
	if (ca.self)
		ca.ret = ActionValue(ca.self->toString());
}

void AsObject::Object_unwatch(CallArgs& /*ca*/)
{
}

void AsObject::Object_valueOf(CallArgs& ca)
{
	// Passed on to the object's own valueOf, so the answer depends on the object and not on this
	// class.
	if (ca.self)
		ca.ret = ActionValue(ca.self->valueOf());
}

void AsObject::Object_watch(CallArgs& /*ca*/)
{
}

}
