/*
 * Gives scripts a LoadVars class whose methods and properties are placeholders built by
 * FixedResultMethod, so that movies using it run on without any transfer.
 */
#include "Flash/Action/Classes/AsLoadVars.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/FixedResultMethod.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsLoadVars", AsLoadVars, ActionClass)

Ref<AsLoadVars> AsLoadVars::getInstance()
{
	return getSingleInstance<AsLoadVars>();
}

AsLoadVars::AsLoadVars() : ActionClass(L"LoadVars")
{
}

void AsLoadVars::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	for (const wchar_t* name : { L"addRequestHeader", L"decode", L"getBytesLoaded", L"getBytesTotal", L"load", L"send", L"sendAndLoad", L"toString" })
		prototype->setMember(name, ActionValue(FixedResultMethod::notImplemented(L"LoadVars", name)));
	for (const wchar_t* name : { L"contentType", L"loaded" })
	{
		// Reading and writing get separate placeholders, named for example "loaded (get)" and
		// "loaded (set)", so the warning tells which access the script made.
		const std::wstring member(name);
		prototype->addProperty(name, FixedResultMethod::notImplemented(L"LoadVars", (member + L" (get)").c_str()),
			FixedResultMethod::notImplemented(L"LoadVars", (member + L" (set)").c_str()));
	}
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsLoadVars::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	// The object is made here with this class passed in, which ties it to LoadVars, rather than
	// leaving the interpreter's own object as the result.
	return ActionValue(Ref<ActionObject>(new ActionObject(this)));
}

}
