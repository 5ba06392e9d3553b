#include "Flash/Action/Classes/AsSecurity.h"

#include "Core/Log/Log.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsSecurity", AsSecurity, ActionClass)

namespace
{

// All three members report under the one name.
void reportNotImplemented()
{
	log::warning << L"Security.allowDomain not implemented" << Endl;
}

}

Ref<AsSecurity> AsSecurity::getInstance()
{
	return getSingleInstance<AsSecurity>();
}

AsSecurity::AsSecurity() : ActionClass(L"Security")
{
}

void AsSecurity::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	prototype->setMember(L"allowDomain", ActionValue(createNativeMethod(this, &AsSecurity::Security_allowDomain)));
	prototype->setMember(L"allowInsecureDomain", ActionValue(createNativeMethod(this, &AsSecurity::Security_allowInsecureDomain)));
	prototype->setMember(L"loadPolicyFile", ActionValue(createNativeMethod(this, &AsSecurity::Security_loadPolicyFile)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsSecurity::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsSecurity::Security_allowDomain(CallArgs& /*ca*/)
{
	reportNotImplemented();
}

void AsSecurity::Security_allowInsecureDomain(CallArgs& /*ca*/)
{
	reportNotImplemented();
}

void AsSecurity::Security_loadPolicyFile(CallArgs& /*ca*/)
{
	reportNotImplemented();
}

}
