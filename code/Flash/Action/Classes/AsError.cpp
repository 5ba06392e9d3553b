/*
 * Makes script error objects: defaults sit on the prototype, and construct adds an own message
 * only when it was given one.
 */
#include "Flash/Action/Classes/AsError.h"

#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsError", AsError, ActionClass)

Ref<AsError> AsError::getInstance()
{
	return getSingleInstance<AsError>();
}

AsError::AsError() : ActionClass(L"Error")
{
}

void AsError::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"message", ActionValue(L""));
	prototype->setMember(L"name", ActionValue(L""));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsError::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	Ref<ActionObject> error(new ActionObject(this));
	// Tested by count and not by value: an argument that is itself undefined still becomes the
	// object's own message.
	if (args.size() >= 1)
		error->setMember(L"message", args[0]);
	return ActionValue(error);
}

}
