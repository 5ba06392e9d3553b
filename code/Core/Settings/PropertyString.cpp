/*
 * Gives PropertyString its type record, naming IPropertyValue as the base.
 */
#include "Core/Settings/PropertyString.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyString", 0, PropertyString, IPropertyValue)

}
