/*
 * Connects the script class Boolean to the native Boolean object: construct wraps a converted
 * argument in a new object, and the two prototype methods read it back as text or as a plain
 * boolean.
 */
#include "Flash/Action/Classes/AsBoolean.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Boolean.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsBoolean", AsBoolean, ActionClass)

Ref<AsBoolean> AsBoolean::getInstance()
{
	return getSingleInstance<AsBoolean>();
}

AsBoolean::AsBoolean() : ActionClass(L"Boolean")
{
}

void AsBoolean::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// Both methods take a Boolean pointer instead of CallArgs, so the binding has to convert self;
	// they use it without a null test.
	prototype->setMember(L"toString", ActionValue(createNativeMethod(this, &AsBoolean::Boolean_toString)));
	prototype->setMember(L"valueOf", ActionValue(createNativeMethod(this, &AsBoolean::Boolean_valueOf)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsBoolean::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	// The size is tested first, so the argument is read only when there is one.
	return ActionValue(Ref<Boolean>(new Boolean(args.size() > 0 && args[0].asBoolean())));
}

std::wstring AsBoolean::Boolean_toString(Boolean* self)
{
	return self->get() ? L"true" : L"false";
}

bool AsBoolean::Boolean_valueOf(Boolean* self)
{
	return self->get();
}

}
