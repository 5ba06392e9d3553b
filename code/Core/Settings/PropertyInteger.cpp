/*
 * Gives PropertyInteger its type record, which checkedCast needs to tell kinds apart.
 */
#include "Core/Settings/PropertyInteger.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyInteger", 0, PropertyInteger, IPropertyValue)

}
