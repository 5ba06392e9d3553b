/*
 * Fills the prototype with three stubs that differ only in their member name and makes no instance
 * of its own.
 */
#include "Flash/Action/Classes/AsSecurity.h"

#include "Flash/Action/Classes/FixedResultMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsSecurity", AsSecurity, ActionClass)

Ref<AsSecurity> AsSecurity::getInstance()
{
	return getSingleInstance<AsSecurity>();
}

AsSecurity::AsSecurity() : ActionClass(L"Security")
{
}

void AsSecurity::createPrototype()
{
	// Since the three stubs share one message, a warning in the log does not tell which of them
	// the script called; loadPolicyFile shows up as allowDomain too.
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// All three report under the one name.
	for (const wchar_t* member : { L"allowDomain", L"allowInsecureDomain", L"loadPolicyFile" })
		prototype->setMember(member, ActionValue(FixedResultMethod::create(L"Security.allowDomain not implemented")));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsSecurity::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
