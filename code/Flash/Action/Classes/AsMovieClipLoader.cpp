/*
 * Builds the prototype from one table of method names and fixed results, so changing what a stub
 * answers or adding another means editing a row, while instances are plain objects tied to this
 * class.
 */
#include "Flash/Action/Classes/AsMovieClipLoader.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/FixedResultMethod.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsMovieClipLoader", AsMovieClipLoader, ActionClass)

Ref<AsMovieClipLoader> AsMovieClipLoader::getInstance()
{
	return getSingleInstance<AsMovieClipLoader>();
}

AsMovieClipLoader::AsMovieClipLoader() : ActionClass(L"MovieClipLoader")
{
}

void AsMovieClipLoader::createPrototype()
{
	const struct
	{
		const wchar_t* name;
		ActionValue result;
	} methods[] = {
		{ L"addListener", ActionValue(false) },
		{ L"getProgress", ActionValue(0.0f) },
		{ L"loadClip", ActionValue(false) },
		{ L"removeListener", ActionValue(false) },
		{ L"unloadClip", ActionValue(false) },
	};

	// The class object, not its prototype, goes in as "__proto__", as the header of AsObject
	// describes, so the members of Object's prototype are not inherited here.
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	for (const auto& method : methods)
		prototype->setMember(method.name, ActionValue(FixedResultMethod::notImplemented(L"MovieClipLoader", method.name, method.result)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsMovieClipLoader::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue(Ref<ActionObject>(new ActionObject(this)));
}

}
