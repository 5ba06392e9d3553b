#pragma once

#include "Flash/Action/ActionClass.h"

namespace korvane::flash
{

class ColorTransform;

/*! The script class flash.geom.ColorTransform: eight number properties over the multipliers and
 * offsets, and "rgb", which reads 0 and ignores writes. The accessors are typed: on anything but
 * a ColorTransform they read undefined and change nothing.
 */
class As_flash_geom_ColorTransform : public ActionClass
{
	KORVANE_RTTI_CLASS;

public:
	static Ref<As_flash_geom_ColorTransform> getInstance();

	/*! With at least eight arguments, a new ColorTransform of the red, green, blue and alpha
	 * multipliers, then the four offsets, as numbers; otherwise undefined, making nothing.
	 */
	ActionValue construct(ActionContext* context, const ActionValueArray& args) override;

protected:
	void createPrototype() override;

private:
	friend class ActionClass;

	As_flash_geom_ColorTransform();

	float ColorTransform_get_alphaMultiplier(ColorTransform* self);
	void ColorTransform_set_alphaMultiplier(ColorTransform* self, float value);
	float ColorTransform_get_alphaOffset(ColorTransform* self);
	void ColorTransform_set_alphaOffset(ColorTransform* self, float value);
	float ColorTransform_get_blueMultiplier(ColorTransform* self);
	void ColorTransform_set_blueMultiplier(ColorTransform* self, float value);
	float ColorTransform_get_blueOffset(ColorTransform* self);
	void ColorTransform_set_blueOffset(ColorTransform* self, float value);
	float ColorTransform_get_greenMultiplier(ColorTransform* self);
	void ColorTransform_set_greenMultiplier(ColorTransform* self, float value);
	float ColorTransform_get_greenOffset(ColorTransform* self);
	void ColorTransform_set_greenOffset(ColorTransform* self, float value);
	float ColorTransform_get_redMultiplier(ColorTransform* self);
	void ColorTransform_set_redMultiplier(ColorTransform* self, float value);
	float ColorTransform_get_redOffset(ColorTransform* self);
	void ColorTransform_set_redOffset(ColorTransform* self, float value);
	float ColorTransform_get_rgb(ColorTransform* self);
	void ColorTransform_set_rgb(ColorTransform* self, float value);
};

}
