/*
 * Defines the runtime type record of ISerializable, derived from Object.
 */
#include "Core/Serialization/ISerializable.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.ISerializable", ISerializable, Object)

}
