/*
 * Defines the runtime type information for IEncoding, with Object as its base.
 */
#include "Core/Io/IEncoding.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.IEncoding", IEncoding, Object)

}
