/*
 * Exposes the colour multipliers and offsets of a native ColorTransform to script as number
 * properties. construct gathers its arguments into an SwfCxTransform and wraps that in a new
 * ColorTransform; from then on the accessors read and write the object's m_transform directly. The
 * class object holds no colour values, so all state is in the ColorTransform passed as "self". The
 * "rgb" property stands apart, as its accessors do not touch the object.
 */
#include "Flash/Action/Classes/As_flash_geom_ColorTransform.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/Action/Classes/ColorTransform.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.As_flash_geom_ColorTransform", As_flash_geom_ColorTransform, ActionClass)

Ref<As_flash_geom_ColorTransform> As_flash_geom_ColorTransform::getInstance()
{
	return getSingleInstance<As_flash_geom_ColorTransform>();
}

As_flash_geom_ColorTransform::As_flash_geom_ColorTransform() : ActionClass(L"ColorTransform")
{
}

void As_flash_geom_ColorTransform::createPrototype()
{
	using Getter = float (As_flash_geom_ColorTransform::*)(ColorTransform*);
	using Setter = void (As_flash_geom_ColorTransform::*)(ColorTransform*, float);
	using Self = As_flash_geom_ColorTransform;
	// Each row ties a script name to its getter and setter. The two function types fix the
	// signatures, so a row whose accessor takes or returns something else does not compile. Getter
	// and setter of a row must name the same field, which the compiler cannot check.
	const struct
	{
		const wchar_t* name;
		Getter getter;
		Setter setter;
	} properties[] = {
		{ L"alphaMultiplier", &Self::ColorTransform_get_alphaMultiplier, &Self::ColorTransform_set_alphaMultiplier },
		{ L"alphaOffset", &Self::ColorTransform_get_alphaOffset, &Self::ColorTransform_set_alphaOffset },
		{ L"blueMultiplier", &Self::ColorTransform_get_blueMultiplier, &Self::ColorTransform_set_blueMultiplier },
		{ L"blueOffset", &Self::ColorTransform_get_blueOffset, &Self::ColorTransform_set_blueOffset },
		{ L"greenMultiplier", &Self::ColorTransform_get_greenMultiplier, &Self::ColorTransform_set_greenMultiplier },
		{ L"greenOffset", &Self::ColorTransform_get_greenOffset, &Self::ColorTransform_set_greenOffset },
		{ L"redMultiplier", &Self::ColorTransform_get_redMultiplier, &Self::ColorTransform_set_redMultiplier },
		{ L"redOffset", &Self::ColorTransform_get_redOffset, &Self::ColorTransform_set_redOffset },
		{ L"rgb", &Self::ColorTransform_get_rgb, &Self::ColorTransform_set_rgb },
	};

	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	// Every row gets both a getter and a setter, which is why "rgb" needs a setter even though it
	// does nothing.
	for (const auto& property : properties)
		prototype->addProperty(property.name, createNativeMethod(this, property.getter), createNativeMethod(this, property.setter));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue As_flash_geom_ColorTransform::construct(ActionContext* /*context*/, const ActionValueArray& args)
{
	// All or nothing: seven arguments make no object, and arguments past the eighth are ignored.
	if (args.size() < 8)
		return ActionValue();
	SwfCxTransform transform;
	// The order is all multipliers first, then all offsets, each as red, green, blue, alpha.
	// Arguments 1, 0.5, 0, 1, 10, 20, 30, 0 give green a multiplier of 0.5 and an offset of 20.
	// Values are stored as converted, with no clamping to a range.
	transform.redMul = args[0].asNumber();
	transform.greenMul = args[1].asNumber();
	transform.blueMul = args[2].asNumber();
	transform.alphaMul = args[3].asNumber();
	transform.redAdd = args[4].asNumber();
	transform.greenAdd = args[5].asNumber();
	transform.blueAdd = args[6].asNumber();
	transform.alphaAdd = args[7].asNumber();
	return ActionValue(Ref<ColorTransform>(new ColorTransform(transform)));
}

float As_flash_geom_ColorTransform::ColorTransform_get_alphaMultiplier(ColorTransform* self)
{
	return self->m_transform.alphaMul;
}

void As_flash_geom_ColorTransform::ColorTransform_set_alphaMultiplier(ColorTransform* self, float value)
{
	// Like the other working setters, this stores the number unclamped and changes one field, so
	// the remaining multipliers and offsets keep their values.
	self->m_transform.alphaMul = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_alphaOffset(ColorTransform* self)
{
	// Script calls this an offset while the structure calls it an addend; the "Offset" accessors
	// all map to the "Add" fields.
	return self->m_transform.alphaAdd;
}

void As_flash_geom_ColorTransform::ColorTransform_set_alphaOffset(ColorTransform* self, float value)
{
	self->m_transform.alphaAdd = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_blueMultiplier(ColorTransform* self)
{
	return self->m_transform.blueMul;
}

void As_flash_geom_ColorTransform::ColorTransform_set_blueMultiplier(ColorTransform* self, float value)
{
	self->m_transform.blueMul = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_blueOffset(ColorTransform* self)
{
	return self->m_transform.blueAdd;
}

void As_flash_geom_ColorTransform::ColorTransform_set_blueOffset(ColorTransform* self, float value)
{
	self->m_transform.blueAdd = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_greenMultiplier(ColorTransform* self)
{
	return self->m_transform.greenMul;
}

void As_flash_geom_ColorTransform::ColorTransform_set_greenMultiplier(ColorTransform* self, float value)
{
	self->m_transform.greenMul = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_greenOffset(ColorTransform* self)
{
	return self->m_transform.greenAdd;
}

void As_flash_geom_ColorTransform::ColorTransform_set_greenOffset(ColorTransform* self, float value)
{
	self->m_transform.greenAdd = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_redMultiplier(ColorTransform* self)
{
	return self->m_transform.redMul;
}

void As_flash_geom_ColorTransform::ColorTransform_set_redMultiplier(ColorTransform* self, float value)
{
	self->m_transform.redMul = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_redOffset(ColorTransform* self)
{
	return self->m_transform.redAdd;
}

void As_flash_geom_ColorTransform::ColorTransform_set_redOffset(ColorTransform* self, float value)
{
	self->m_transform.redAdd = value;
}

float As_flash_geom_ColorTransform::ColorTransform_get_rgb(ColorTransform* /*self*/)
{
	// A constant that does not depend on the offsets: after setting "redOffset" to 255, "rgb"
	// still reads 0.
	return 0.0f;
}

void As_flash_geom_ColorTransform::ColorTransform_set_rgb(ColorTransform* /*self*/, float /*value*/)
{
}

}
