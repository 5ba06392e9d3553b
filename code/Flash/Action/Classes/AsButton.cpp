/*
 * Builds the prototype that gives script buttons their property names. One pair of accessors
 * passes "_name" through to the placed instance, and the names in the two tables below share a
 * single empty method. A name's table decides only whether a setter is registered with it.
 */
#include "Flash/Action/Classes/AsButton.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsButton", AsButton, ActionClass)

namespace
{

// Properties that exist without behaviour; the last three have no setter.
const wchar_t* const c_emptyProperties[] = {
	L"_parent", L"_quality", L"_rotation", L"scale9Grid", L"_soundbuftime", L"tabEnabled", L"tabIndex", L"trackAsMenu",
	L"_url", L"useHandCursor", L"_visible", L"_width", L"_x", L"_xscale", L"_y", L"_yscale",
	L"_alpha", L"blendMode", L"cacheAsBitmap", L"enabled", L"filters", L"_focusrect", L"_height", L"_highquality", L"menu"
};

// Kept apart from the table above because these are registered with a null setter.
const wchar_t* const c_readOnlyProperties[] = { L"_target", L"_xmouse", L"_ymouse" };

}

Ref<AsButton> AsButton::getInstance()
{
	return getSingleInstance<AsButton>();
}

AsButton::AsButton() : ActionClass(L"Button")
{
}

void AsButton::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// The name accessors are typed: on anything but a placed instance they read undefined and ignore the write.
	prototype->addProperty(L"_name", createNativeMethod(this, &AsButton::Button_get_name), createNativeMethod(this, &AsButton::Button_set_name));
	// One method can serve as getter and as setter because it touches neither the arguments nor
	// the return value: a read stays undefined and a written value is dropped.
	for (const wchar_t* name : c_emptyProperties)
		prototype->addProperty(name, createNativeMethod(this, &AsButton::Button_empty), createNativeMethod(this, &AsButton::Button_empty));
	for (const wchar_t* name : c_readOnlyProperties)
		prototype->addProperty(name, createNativeMethod(this, &AsButton::Button_empty), nullptr);
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsButton::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

std::wstring AsButton::Button_get_name(FlashCharacterInstance* self)
{
	// Read from the instance on each access, so the prototype shared by the buttons holds no name
	// of its own.
	return self->getName();
}

void AsButton::Button_set_name(FlashCharacterInstance* self, const std::wstring& name)
{
	// Renames the placed instance itself, so the next read through any reference to it gives the
	// new name.
	self->setName(name);
}

void AsButton::Button_empty(CallArgs& /*ca*/)
{
}

}
