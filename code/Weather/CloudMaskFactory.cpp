/*
 * Builds a mask in two steps: the database instance's object supplies the size, then its "Data"
 * stream fills the samples. The size is checked before the grid is allocated, and a missing
 * instance, description or stream gives null.
 */
#include "Core/Io/IStream.h"
#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Weather/CloudMask.h"
#include "Weather/CloudMaskFactory.h"
#include "Weather/CloudMaskResource.h"

namespace korvane::weather
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.weather.CloudMaskFactory", CloudMaskFactory, resource::IResourceFactory)

CloudMaskFactory::CloudMaskFactory(db::Database* database)
:	m_database(database)
{
}

CloudMaskFactory::~CloudMaskFactory() = default;

CloudMaskFactory::TypeSet CloudMaskFactory::getResourceTypes() const
{
	return { &CloudMask::getClassTypeInfo() };
}

bool CloudMaskFactory::isCacheable() const
{
	return true;
}

Ref<Object> CloudMaskFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	if (!m_database)
		return nullptr;
	Ref<db::Instance> instance = m_database->getInstance(guid);
	if (!instance)
		return nullptr;
	Ref<terrain::CloudMaskResource> resource = checkedCast<terrain::CloudMaskResource>(instance->getObject());
	if (!resource)
		return nullptr;

	// The byte count is worked out in 64 bits: size × size × 2 overflows 32 bits from 32768 on.
	const int32_t size = resource->getSize();
	const uint64_t byteCount = size > 0 ? uint64_t(size) * uint64_t(size) * 2u : 0u;
	if (size < 0 || size > MaxSize)
	{
		log::error << L"Cloud mask factory failed; size " << size << L" outside 0 to " << MaxSize << Endl;
		return nullptr;
	}

	// The stream has to exist even for size 0, where the loop below reads nothing and the mask is
	// empty.
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;

	Ref<CloudMask> mask = new CloudMask(size);
	uint8_t* at = mask->getSamples().data();
	uint64_t left = byteCount;
	// Until the stream ends: a short stream leaves the remaining samples as they were made.
	while (left > 0)
	{
		// One read may deliver only part, so the pointer and the remainder advance by what
		// arrived. The cast is exact: the largest mask has 4096 × 4096 × 2 = 33554432 bytes.
		const int32_t read = stream->read(at, int32_t(left));
		if (read <= 0)
			break;
		at += read;
		left -= uint64_t(read);
	}
	stream->close();
	return mask;
}

}
