#include "Core/Io/IStream.h"
#include "Core/Io/ReadExact.h"
#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Terrain/MaterialMask.h"
#include "Terrain/MaterialMaskFactory.h"
#include "Terrain/MaterialMaskResource.h"

namespace korvane::terrain
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.MaterialMaskFactory", MaterialMaskFactory, resource::IResourceFactory)

MaterialMaskFactory::MaterialMaskFactory(db::Database* database)
:	m_database(database)
{
	// The resource is read by type name only; keep its record linked.
	forceLinkType(MaterialMaskResource::getClassTypeInfo());
}

MaterialMaskFactory::~MaterialMaskFactory() = default;

resource::IResourceFactory::TypeSet MaterialMaskFactory::getResourceTypes() const
{
	return { &MaterialMask::getClassTypeInfo() };
}

bool MaterialMaskFactory::isCacheable() const
{
	return true;
}

Ref<Object> MaterialMaskFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	Ref<db::Instance> instance = m_database ? m_database->getInstance(guid) : nullptr;
	if (!instance)
		return nullptr;
	Ref<MaterialMaskResource> resource = checkedCast<MaterialMaskResource>(instance->getObject());
	if (!resource)
		return nullptr;
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;
	Ref<MaterialMask> mask = readMask(resource->getSize(), stream);
	stream->close();
	return mask;
}

Ref<MaterialMask> MaterialMaskFactory::readMask(uint32_t size, IStream* stream)
{
	if (size > MaxSize)
	{
		log::error << L"Material mask factory failed; size " << int32_t(size) << L" is above " << int32_t(MaxSize) << Endl;
		return nullptr;
	}
	Ref<MaterialMask> mask = new MaterialMask(size);

	// Computed in 64 bits; with the cap above it fits a read count. A short stream leaves the
	// cells it does not hold at zero.
	const uint64_t byteCount = uint64_t(size) * uint64_t(size);
	if (stream && byteCount > 0)
		readExact(stream, mask->getCells(), int32_t(byteCount));
	return mask;
}

}
