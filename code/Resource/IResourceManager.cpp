/*
 * Defines the type record of the abstract resource manager, derived from Object.
 */
#include "Resource/IResourceManager.h"

namespace korvane::resource
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.resource.IResourceManager", IResourceManager, Object)

}
