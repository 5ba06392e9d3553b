#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

class ColorTransform;
class Transform;

/*! The script class flash.geom.Transform: "colorTransform" reads a copy of its instance's colour
 * transform as a new ColorTransform and writes a ColorTransform's eight values into the instance
 * at once. The accessors are typed: on anything but a Transform they do nothing.
 */
class As_flash_geom_Transform : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<As_flash_geom_Transform> getInstance();

	//! A new Transform of the first argument when it is a placed instance; otherwise undefined, making nothing.
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	As_flash_geom_Transform();

	Ref<ColorTransform> Transform_get_colorTransform(Transform* self);

	//! Anything but a ColorTransform leaves the instance as it is.
	void Transform_set_colorTransform(Transform* self, ColorTransform* value);
};

}
