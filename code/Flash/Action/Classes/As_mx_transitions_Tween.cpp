/*
 * Exposes the native Tween object to scripts as a class. construct checks the arguments, builds a
 * Tween and starts it; the prototype's functions later find that Tween in "this" through tweenOf
 * and forward to its method of the same name. The motion itself is run by Tween, and this class
 * object keeps no record of the tweens it makes.
 */
#include "Flash/Action/Classes/As_mx_transitions_Tween.h"

#include "Flash/Action/ActionFunction.h"
#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Tween.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_mx_transitions_Tween", As_mx_transitions_Tween, ActionClass)

namespace
{

// Null when "this" is some other kind of object, so callers must test the result before use.
Tween* tweenOf(const CallArgs& ca)
{
	return checkedCast<Tween>(static_cast<Object*>(ca.self));
}

}

Ref<As_mx_transitions_Tween> As_mx_transitions_Tween::getInstance()
{
	return getSingleInstance<As_mx_transitions_Tween>();
}

As_mx_transitions_Tween::As_mx_transitions_Tween() : ActionClass(L"Tween")
{
}

void As_mx_transitions_Tween::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	const struct
	{
		const wchar_t* name;
		void (As_mx_transitions_Tween::*method)(CallArgs&);
	} members[] = {
		{ L"continueTo", &As_mx_transitions_Tween::Tween_continueTo },
		{ L"fforward", &As_mx_transitions_Tween::Tween_empty },
		{ L"nextFrame", &As_mx_transitions_Tween::Tween_empty },
		{ L"prevFrame", &As_mx_transitions_Tween::Tween_empty },
		{ L"resume", &As_mx_transitions_Tween::Tween_resume },
		{ L"rewind", &As_mx_transitions_Tween::Tween_rewind },
		{ L"start", &As_mx_transitions_Tween::Tween_start },
		{ L"stop", &As_mx_transitions_Tween::Tween_stop },
		{ L"yoyo", &As_mx_transitions_Tween::Tween_yoyo },
	};
	// Each function is bound to this class object; the tween it acts on comes with the call.
	for (const auto& member : members)
		prototype->setMember(member.name, ActionValue(createNativeMethod(this, member.method)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue As_mx_transitions_Tween::construct(ActionContext* context, const ActionValueArray& args)
{
	// Tested before any argument is read, as the code below indexes up to args[5]. Six arguments
	// are refused even though the seventh is not read.
	if (args.size() < 7 || !context)
		return ActionValue();
	const Ref<ActionObject> target = args[0].asObject();
	const Ref<ActionFunction> easing = args[2].getFunction();
	// The calling context goes in second, between target and property name; the other arguments
	// keep their script order.
	Ref<Tween> tween = new Tween(target, context, args[1].asString(), easing, args[3].asNumber(), args[4].asNumber(), args[5].asNumber());
	tween->start();
	return ActionValue(tween);
}

// Passes the first two arguments on as numbers, in order.
void As_mx_transitions_Tween::Tween_continueTo(CallArgs& ca)
{
	if (Tween* tween = tweenOf(ca))
		tween->continueTo(ca.args[0].asNumber(), ca.args[1].asNumber());
}

void As_mx_transitions_Tween::Tween_empty(CallArgs& /*ca*/)
{
}

void As_mx_transitions_Tween::Tween_resume(CallArgs& ca)
{
	if (Tween* tween = tweenOf(ca))
		tween->resume();
}

void As_mx_transitions_Tween::Tween_rewind(CallArgs& ca)
{
	if (Tween* tween = tweenOf(ca))
		tween->rewind();
}

void As_mx_transitions_Tween::Tween_start(CallArgs& ca)
{
	if (Tween* tween = tweenOf(ca))
		tween->start();
}

void As_mx_transitions_Tween::Tween_stop(CallArgs& ca)
{
	if (Tween* tween = tweenOf(ca))
		tween->stop();
}

void As_mx_transitions_Tween::Tween_yoyo(CallArgs& ca)
{
	if (Tween* tween = tweenOf(ca))
		tween->yoyo();
}

}
