/*
 * Registers the abstract mesh resource type with the runtime type system.
 */
#include "Mesh/IMesh.h"
#include "Mesh/IMeshResource.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.IMeshResource", IMeshResource, ISerializable)

}
