/*
 * Gives PropertyFloat its type record, based on IPropertyValue rather than the template between.
 */
#include "Core/Settings/PropertyFloat.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyFloat", 0, PropertyFloat, IPropertyValue)

}
