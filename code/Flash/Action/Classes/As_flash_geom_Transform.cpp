/*
 * Lets scripts read and replace the colour transform of a placed character instance. construct
 * ties a new Transform to the instance, and the accessors ask that Transform for its instance on
 * each access, so nothing is cached here. A script that changes the ColorTransform it has read
 * must assign it back for the instance to change.
 */
#include "Flash/Action/Classes/As_flash_geom_Transform.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/ColorTransform.h"
#include "Flash/Action/Classes/Transform.h"
#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_flash_geom_Transform", As_flash_geom_Transform, ActionClass)

Ref<As_flash_geom_Transform> As_flash_geom_Transform::getInstance()
{
	return getSingleInstance<As_flash_geom_Transform>();
}

As_flash_geom_Transform::As_flash_geom_Transform() : ActionClass(L"Transform")
{
}

void As_flash_geom_Transform::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// These accessors take typed parameters instead of CallArgs, so createNativeMethod has to
	// unpack "this" and the value for them.
	prototype->addProperty(L"colorTransform", createNativeMethod(this, &As_flash_geom_Transform::Transform_get_colorTransform),
		createNativeMethod(this, &As_flash_geom_Transform::Transform_set_colorTransform));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue As_flash_geom_Transform::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	const Ref<ActionObject> object = args[0].asObject();
	FlashCharacterInstance* instance = checkedCast<FlashCharacterInstance>(static_cast<Object*>(object.ptr()));
	if (!instance)
		return ActionValue();
	return ActionValue(Ref<Transform>(new Transform(instance)));
}

// Gives null when the Transform has no instance to read from.
Ref<ColorTransform> As_flash_geom_Transform::Transform_get_colorTransform(Transform* self)
{
	FlashCharacterInstance* instance = self->getCharacterInstance();
	return instance ? Ref<ColorTransform>(new ColorTransform(instance->getColorTransform())) : nullptr;
}

void As_flash_geom_Transform::Transform_set_colorTransform(Transform* self, ColorTransform* value)
{
	FlashCharacterInstance* instance = self->getCharacterInstance();
	if (instance && value)
		instance->setColorTransform(value->m_transform);
}

}
