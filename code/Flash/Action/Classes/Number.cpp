/*
 * Constructs the boxed number, passing the AsNumber instance to its ActionObject base.
 */
#include "Flash/Action/Classes/Number.h"

#include "Flash/Action/Classes/AsNumber.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Number", Number, ActionObject)

Number::Number(float value) : ActionObject(AsNumber::getInstance()), m_value(value)
{
}

}
