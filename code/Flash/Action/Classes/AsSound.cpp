/*
 * Stands in for sound with fixed answers: createPrototype turns a table of methods into warning
 * stubs and then adds four properties, and no state is kept, so a value passed to setVolume does
 * not change what getVolume answers.
 */
#include "Flash/Action/Classes/AsSound.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/FixedResultMethod.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsSound", AsSound, ActionClass)

Ref<AsSound> AsSound::getInstance()
{
	return getSingleInstance<AsSound>();
}

AsSound::AsSound() : ActionClass(L"Sound")
{
}

void AsSound::createPrototype()
{
	// The name of a row serves twice, as the member's name and in its warning, so the two cannot
	// drift apart. ActionValue() as the result stands for undefined.
	const struct
	{
		const wchar_t* name;
		ActionValue result;
	} methods[] = {
		{ L"attachSound", ActionValue() },
		{ L"getBytesLoaded", ActionValue(0.0f) },
		{ L"getBytesTotal", ActionValue(0.0f) },
		{ L"getPan", ActionValue(0.0f) },
		{ L"getTransform", ActionValue() },
		{ L"getVolume", ActionValue(100.0f) },
		{ L"loadSound", ActionValue() },
		{ L"setPan", ActionValue() },
		{ L"setTransform", ActionValue() },
		{ L"setVolume", ActionValue() },
		{ L"start", ActionValue() },
		{ L"stop", ActionValue() },
	};

	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	for (const auto& method : methods)
		prototype->setMember(method.name, ActionValue(FixedResultMethod::notImplemented(L"Sound", method.name, method.result)));
	// The properties answer quietly; only checkPolicyFile has a setter, which drops the value.
	prototype->addProperty(L"checkPolicyFile", FixedResultMethod::create(L"", ActionValue(false)), FixedResultMethod::create(L""));
	// With a null setter a write is not taken by a native as it is for checkPolicyFile, but the
	// getter still decides what is read, so the fixed value remains.
	prototype->addProperty(L"duration", FixedResultMethod::create(L"", ActionValue(0.0f)), nullptr);
	prototype->addProperty(L"id3", FixedResultMethod::create(L"", ActionValue(true)), nullptr);
	prototype->addProperty(L"position", FixedResultMethod::create(L"", ActionValue(0.0f)), nullptr);
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsSound::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

}
