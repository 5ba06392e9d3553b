/*
 * Defines the runtime type information for IOutputStreamBuffer, derived from Object.
 */
#include "Core/Io/IOutputStreamBuffer.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.IOutputStreamBuffer", IOutputStreamBuffer, Object)

}
