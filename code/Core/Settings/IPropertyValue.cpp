/*
 * Defines the runtime type record of IPropertyValue, derived from ISerializable.
 */
#include "Core/Settings/IPropertyValue.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.IPropertyValue", IPropertyValue, ISerializable)

}
