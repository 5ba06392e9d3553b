/*
 * Defines the runtime type information for IStream, derived from Object.
 */
#include "Core/Io/IStream.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.IStream", IStream, Object)

}
