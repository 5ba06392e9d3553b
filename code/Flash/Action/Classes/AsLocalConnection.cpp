/*
 * Gives scripts a LocalConnection class made only of placeholder methods, each built by
 * FixedResultMethod with the result it is to answer.
 */
#include "Flash/Action/Classes/AsLocalConnection.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/FixedResultMethod.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsLocalConnection", AsLocalConnection, ActionClass)

Ref<AsLocalConnection> AsLocalConnection::getInstance()
{
	return getSingleInstance<AsLocalConnection>();
}

AsLocalConnection::AsLocalConnection() : ActionClass(L"LocalConnection")
{
}

void AsLocalConnection::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"close", ActionValue(FixedResultMethod::notImplemented(L"LocalConnection", L"close")));
	// The explicit false here and for send lets a script that tests the result take its failure
	// branch; close and domain pass no result of their own.
	prototype->setMember(L"connect", ActionValue(FixedResultMethod::notImplemented(L"LocalConnection", L"connect", ActionValue(false))));
	prototype->setMember(L"domain", ActionValue(FixedResultMethod::notImplemented(L"LocalConnection", L"domain")));
	prototype->setMember(L"send", ActionValue(FixedResultMethod::notImplemented(L"LocalConnection", L"send", ActionValue(false))));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsLocalConnection::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	// Passing this class to the new object ties it to LocalConnection; a fresh one is made on each
	// call.
	return ActionValue(Ref<ActionObject>(new ActionObject(this)));
}

}
