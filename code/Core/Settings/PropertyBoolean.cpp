/*
 * Defines PropertyBoolean's type record directly under IPropertyValue, leaving out the template
 * between.
 */
#include "Core/Settings/PropertyBoolean.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyBoolean", 0, PropertyBoolean, IPropertyValue)

}
