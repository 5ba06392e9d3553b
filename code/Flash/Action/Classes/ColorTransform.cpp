/*
 * Builds a script object around its own copy of the given values, so later changes to the source
 * do not reach it.
 */
#include "Flash/Action/Classes/ColorTransform.h"

#include "Flash/Action/Classes/As_flash_geom_ColorTransform.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ColorTransform", ColorTransform, ActionObject)

ColorTransform::ColorTransform(const SwfCxTransform& transform)
:	ActionObject(As_flash_geom_ColorTransform::getInstance())
,	m_transform(transform)
{
}

}
