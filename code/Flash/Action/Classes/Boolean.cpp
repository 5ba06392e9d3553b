/*
 * Makes a boxed bool, handing the AsBoolean class object to the base.
 */
#include "Flash/Action/Classes/Boolean.h"

#include "Flash/Action/Classes/AsBoolean.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Boolean", Boolean, ActionObject)

Boolean::Boolean(bool value) : ActionObject(AsBoolean::getInstance()), m_value(value)
{
}

}
