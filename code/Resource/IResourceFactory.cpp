/*
 * Defines the type record of the abstract factory interface, derived from Object.
 */
#include "Resource/IResourceFactory.h"

namespace korvane::resource
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.resource.IResourceFactory", IResourceFactory, Object)

}
