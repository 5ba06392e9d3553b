/*
 * Builds a script class whose prototype is one plain object with a single member, the shared
 * object from AsSecurity::getInstance; the prototype is filled before the class publishes it as
 * "prototype".
 */
#include "Flash/Action/Classes/AsSystem.h"

#include "Flash/Action/Classes/AsSecurity.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsSystem", AsSystem, ActionClass)

Ref<AsSystem> AsSystem::getInstance()
{
	return getSingleInstance<AsSystem>();
}

AsSystem::AsSystem() : ActionClass(L"System")
{
}

void AsSystem::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"security", ActionValue(AsSecurity::getInstance()));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsSystem::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
