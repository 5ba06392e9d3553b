/*
 * Defines the type record for resource handles, which EmptyResourceHandle also reports as its own.
 */
#include "Resource/IResourceHandle.h"

namespace korvane::resource
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.resource.IResourceHandle", IResourceHandle, Object)

}
