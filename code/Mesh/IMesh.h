#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Resource/AssetType.h"

namespace korvane::mesh
{

/*! The drawable product of a mesh asset. Each kind adds its own render operation; callers know
 * the kind they hold.
 */
class IMesh : public Object
{
	KORVANE_RTTI_CLASS;
};

}

namespace korvane::resource
{

//! Meshes are made from assets whose object is a mesh resource.
template <>
struct AssetType<mesh::IMesh>
{
	static const TypeInfo& getTypeInfo();
};

}
