/*
 * Gives scripts the class that creates option snapshots and the methods they call on them.
 * createConfigureClass makes the class and fills its prototype at once, so it is complete when
 * handed out. Each construct call makes an AsConfigure over the class's environment, and the
 * native functions in the prototype find their object through the call's "this". The class itself
 * keeps no option values, just the reference to the environment.
 */
#include "Shared/Movie/As_qel_palisar_Configure.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Framework/IEnvironment.h"
#include "Shared/Movie/AsConfigure.h"
#include "Shared/Movie/ConfigureBinders.h"

using namespace korvane;
using namespace korvane::flash;

namespace game
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.As_qel_palisar_Configure", As_qel_palisar_Configure, korvane::flash::ActionClass)

As_qel_palisar_Configure::As_qel_palisar_Configure(palisar::IEnvironment* environment)
	: ActionClass(L"Configure")
	, m_environment(environment)
{
}

// Defined here, where IEnvironment is a complete type; the header only forward-declares it.
As_qel_palisar_Configure::~As_qel_palisar_Configure() = default;

ActionValue As_qel_palisar_Configure::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue(Ref<AsConfigure>(new AsConfigure(this, m_environment)));
}

void As_qel_palisar_Configure::createPrototype()
{
	Ref<ActionObject> prototype = new ActionObject();
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// The C++ signature picks the createBoundMethod overload and with it the conversion: a member
	// taking int32_t receives 2 for a script's 2.7, and a type without a binder stops the build.
	prototype->setMember(L"getAvailableDisplayModes", ActionValue(createBoundMethod(&AsConfigure::getAvailableDisplayModes)));
	prototype->setMember(L"getDisplayMode", ActionValue(createBoundMethod(&AsConfigure::getDisplayMode)));
	prototype->setMember(L"setDisplayMode", ActionValue(createBoundMethod(&AsConfigure::setDisplayMode)));
	prototype->setMember(L"getMultiSample", ActionValue(createBoundMethod(&AsConfigure::getMultiSample)));
	prototype->setMember(L"setMultiSample", ActionValue(createBoundMethod(&AsConfigure::setMultiSample)));
	prototype->setMember(L"getTextureQuality", ActionValue(createBoundMethod(&AsConfigure::getTextureQuality)));
	prototype->setMember(L"setTextureQuality", ActionValue(createBoundMethod(&AsConfigure::setTextureQuality)));
	prototype->setMember(L"getShadowQuality", ActionValue(createBoundMethod(&AsConfigure::getShadowQuality)));
	prototype->setMember(L"setShadowQuality", ActionValue(createBoundMethod(&AsConfigure::setShadowQuality)));
	prototype->setMember(L"getMasterVolume", ActionValue(createBoundMethod(&AsConfigure::getMasterVolume)));
	prototype->setMember(L"setMasterVolume", ActionValue(createBoundMethod(&AsConfigure::setMasterVolume)));
	prototype->setMember(L"getRumbleEnable", ActionValue(createBoundMethod(&AsConfigure::getRumbleEnable)));
	prototype->setMember(L"setRumbleEnable", ActionValue(createBoundMethod(&AsConfigure::setRumbleEnable)));
	prototype->setMember(L"apply", ActionValue(createBoundMethod(&AsConfigure::apply)));
	setMember(L"prototype", ActionValue(prototype));
}

Ref<As_qel_palisar_Configure> createConfigureClass(palisar::IEnvironment* environment)
{
	Ref<As_qel_palisar_Configure> configure = new As_qel_palisar_Configure(environment);
	// The constructor does not do this, and createPrototype is protected, which is why this
	// function is a friend.
	configure->createPrototype();
	return configure;
}

}
