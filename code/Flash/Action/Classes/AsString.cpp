#include "Flash/Action/Classes/AsString.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/String.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsString", AsString, ActionClass)

Ref<AsString> AsString::getInstance()
{
	return getSingleInstance<AsString>();
}

AsString::AsString() : ActionClass(L"String")
{
}

void AsString::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsString::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	if (args.size() == 0)
		return ActionValue(Ref<String>(new String()));
	return ActionValue(Ref<String>(new String(args[0].asString())));
}

}
