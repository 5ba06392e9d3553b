/*
 * Registers the run-time type of the abstract mesh entity description under SpatialEntityData.
 */
#include "Mesh/AbstractMeshEntityData.h"
#include "Mesh/MeshEntity.h"

namespace korvane::mesh
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.mesh.AbstractMeshEntityData", AbstractMeshEntityData, world::SpatialEntityData)

}
