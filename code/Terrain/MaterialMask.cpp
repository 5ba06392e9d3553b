/*
 * Allocates the zeroed cell grid and names the resource type from which the resource system makes
 * a mask.
 */
#include "Terrain/MaterialMask.h"
#include "Terrain/MaterialMaskResource.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.MaterialMask", MaterialMask, Object)

MaterialMask::MaterialMask(uint32_t size)
:	m_size(size)
,	m_cells(size_t(size) * size_t(size), 0)
{
}

MaterialMask::~MaterialMask() = default;

}

namespace korvane::resource
{

const TypeInfo& AssetType<terrain::MaterialMask>::getTypeInfo()
{
	return terrain::MaterialMaskResource::getClassTypeInfo();
}

}
