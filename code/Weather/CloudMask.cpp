/*
 * Fills a new grid with 255, so a size of 3 gives 18 bytes, and names the resource type that masks
 * are built from.
 */
#include "Weather/CloudMask.h"
#include "Weather/CloudMaskResource.h"

namespace korvane::weather
{

KORVANE_IMPLEMENT_RTTI_VERSION_CLASS(L"korvane.weather.CloudMask", 0, CloudMask, Object)

CloudMask::CloudMask(int32_t size)
:	m_size(size)
,	m_samples(size > 0 ? size_t(size) * size_t(size) * 2 : 0, 255)
{
}

}

namespace korvane::resource
{

const TypeInfo& AssetType<weather::CloudMask>::getTypeInfo()
{
	return terrain::CloudMaskResource::getClassTypeInfo();
}

}
