/*
 * Defines the runtime type information for IVolume, derived from Object.
 */
#include "Core/Io/IVolume.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.IVolume", IVolume, Object)

}
