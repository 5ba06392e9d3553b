/*
 * Builds an object without fields of its own, tied to AsDate.
 */
#include "Flash/Action/Classes/Date.h"

#include "Flash/Action/Classes/AsDate.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Date", Date, ActionObject)

Date::Date() : ActionObject(AsDate::getInstance())
{
}

}
