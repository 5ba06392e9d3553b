/*
 * Offers scripts the names of a date class without any behaviour behind them. createPrototype
 * walks one table of names and binds each to the same empty method, while construct hands out a
 * fresh Date object per call.
 */
#include "Flash/Action/Classes/AsDate.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/Date.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsDate", AsDate, ActionClass)

namespace
{

// This table is the only place that decides which members exist: a name added here becomes a
// callable method that returns undefined, with no further code.
const wchar_t* const c_members[] = {
	L"getDate", L"getDay", L"getFullYear", L"getHours", L"getMilliseconds", L"getMinutes", L"getMonth", L"getSeconds",
	L"getTime", L"getTimezoneOffset", L"getUTCDate", L"getUTCDay", L"getUTCFullYear", L"getUTCHours",
	L"getUTCMilliseconds", L"getUTCMinutes", L"getUTCMonth", L"getUTCSeconds", L"getUTCYear", L"getYear",
	L"setDate", L"setFullYear", L"setHours", L"setMilliseconds", L"setMinutes", L"setMonth", L"setSeconds", L"setTime",
	L"setUTCDate", L"setUTCFullYear", L"setUTCHours", L"setUTCMilliseconds", L"setUTCMinutes", L"setUTCMonth",
	L"setUTCSeconds", L"setYear",
	L"toString", L"UTC", L"valueOf"
};

}

Ref<AsDate> AsDate::getInstance()
{
	return getSingleInstance<AsDate>();
}

AsDate::AsDate() : ActionClass(L"Date")
{
}

void AsDate::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// Each name gets a native method object of its own, though all of them lead to Date_empty.
	for (const wchar_t* name : c_members)
		prototype->setMember(name, ActionValue(createNativeMethod(this, &AsDate::Date_empty)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsDate::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue(Ref<Date>(new Date()));
}

void AsDate::Date_empty(CallArgs& /*ca*/)
{
}

}
