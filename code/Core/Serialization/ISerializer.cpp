/*
 * Defines the runtime type record of ISerializer, derived from Object.
 */
#include "Core/Serialization/ISerializer.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.ISerializer", ISerializer, Object)

}
