/*
 * Gives script a style-sheet class whose methods can all be called without effect. createPrototype
 * binds every method name to the same empty handler, and construct makes plain objects tied to
 * this class.
 */
#include "Flash/Action/Classes/AsTextField_StyleSheet.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsTextField_StyleSheet", AsTextField_StyleSheet, ActionClass)

Ref<AsTextField_StyleSheet> AsTextField_StyleSheet::getInstance()
{
	return getSingleInstance<AsTextField_StyleSheet>();
}

AsTextField_StyleSheet::AsTextField_StyleSheet() : ActionClass(L"TextField.StyleSheet")
{
}

void AsTextField_StyleSheet::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// A name left out of this list would not be found on the prototype; the shared handler leaves
	// ca.ret untouched, so calls yield undefined.
	for (const wchar_t* name : { L"clear", L"getStyle", L"getStyleNames", L"load", L"parseCSS", L"setStyle", L"transform" })
		prototype->setMember(name, ActionValue(createNativeMethod(this, &AsTextField_StyleSheet::StyleSheet_empty)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsTextField_StyleSheet::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue(Ref<ActionObject>(new ActionObject(this)));
}

void AsTextField_StyleSheet::StyleSheet_empty(CallArgs& /*ca*/)
{
}

}
