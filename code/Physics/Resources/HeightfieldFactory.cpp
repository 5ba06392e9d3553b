/*
 * Builds a heightfield from a database asset in two parts: the resource object gives size and
 * extent, and the "Data" stream gives the samples. The size is checked before the grid is
 * allocated, and every failure returns null.
 */
#include "Core/Io/IStream.h"
#include "Core/Log/Log.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Physics/Resources/Heightfield.h"
#include "Physics/Resources/HeightfieldFactory.h"
#include "Physics/Resources/HeightfieldResource.h"

namespace korvane::physics
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.physics.HeightfieldFactory", HeightfieldFactory, resource::IResourceFactory)

HeightfieldFactory::HeightfieldFactory(db::Database* database)
	: m_database(database)
{
}

HeightfieldFactory::~HeightfieldFactory() = default;

HeightfieldFactory::TypeSet HeightfieldFactory::getResourceTypes() const
{
	return { &Heightfield::getClassTypeInfo() };
}

bool HeightfieldFactory::isCacheable() const
{
	// The result depends only on the GUID and the database, so one object can serve repeated
	// requests.
	return true;
}

Ref<Object> HeightfieldFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const
{
	if (!m_database)
		return nullptr;
	Ref<db::Instance> instance = m_database->getInstance(guid);
	if (!instance)
		return nullptr;
	// An asset of another type gives null here, without a log line.
	Ref<HeightfieldResource> resource = checkedCast<HeightfieldResource>(instance->getObject());
	if (!resource)
		return nullptr;
	// Sampling wraps with a bit mask and divides by the extent, so other sizes cannot be used.
	if (!Heightfield::isValidSize(resource->getSize(), resource->getWorldExtent()))
	{
		log::error << L"Creating heightfield failed; size " << int32_t(resource->getSize())
			<< L" is not a power of two below 32768, or its extent is not finite and positive" << Endl;
		return nullptr;
	}
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;
	Ref<Heightfield> heightfield = new Heightfield(resource->getSize(), resource->getWorldExtent());
	// A partly filled grid is dropped rather than returned, and the stream is closed either way.
	if (!heightfield->read(stream))
		heightfield = nullptr;
	stream->close();
	return heightfield;
}

}
