/*
 * Defines PropertyColor's type record directly under IPropertyValue, leaving out the template
 * between.
 */
#include "Core/Settings/PropertyColor.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyColor", 0, PropertyColor, IPropertyValue)

}
