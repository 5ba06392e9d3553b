/*
 * Gives PropertyStringArray its type record, with IPropertyValue as the named base.
 */
#include "Core/Settings/PropertyStringArray.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyStringArray", 0, PropertyStringArray, IPropertyValue)

}
