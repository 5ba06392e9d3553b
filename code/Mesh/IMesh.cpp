/*
 * Registers the mesh base type and ties mesh handles to the mesh resource class.
 */
#include "Mesh/IMesh.h"
#include "Mesh/IMeshResource.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.IMesh", IMesh, Object)

}

namespace korvane::resource
{

const TypeInfo& AssetType<mesh::IMesh>::getTypeInfo()
{
	return mesh::IMeshResource::getClassTypeInfo();
}

}
