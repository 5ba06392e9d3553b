/*
 * Turns a GUID into a movie. The create method finds the database instance, checks that its object
 * is a movie asset, copies the whole "Data" stream into memory and parses the movie from that
 * copy. A step that fails on the way ends in null.
 */
#include "Flash/FlashMovieResourceFactory.h"

#include <vector>

#include "Core/Io/MemoryStream.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMovieFactory.h"
#include "Flash/FlashMovieResource.h"
#include "Flash/SwfReader.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashMovieResourceFactory", FlashMovieResourceFactory, resource::IResourceFactory)

FlashMovieResourceFactory::FlashMovieResourceFactory(db::Database* database)
:	m_database(database)
{
}

FlashMovieResourceFactory::~FlashMovieResourceFactory() = default;

FlashMovieResourceFactory::TypeSet FlashMovieResourceFactory::getResourceTypes() const
{
	return { &FlashMovie::getClassTypeInfo() };
}

bool FlashMovieResourceFactory::isCacheable() const
{
	return true;
}

Ref<Object> FlashMovieResourceFactory::create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const
{
	if (!m_database)
		return nullptr;
	Ref<db::Instance> instance = m_database->getInstance(guid);
	if (!instance)
		return nullptr;
	if (!checkedCast<FlashMovieResource>(instance->getObject()))
		return nullptr;
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;

	// A read that delivers nothing before the announced count ends the read instead of spinning.
	const int32_t size = stream->available();
	// A negative count gives an empty buffer; cast straight to size_t it would ask for a huge one.
	std::vector<uint8_t> data(size_t(size > 0 ? size : 0));
	int32_t got = 0;
	while (got < size)
	{
		// A read may deliver less than asked: if 60 of 100 bytes arrive, the next read asks for 40
		// at offset 60.
		const int32_t n = stream->read(data.data() + got, size - got);
		if (n <= 0)
			break;
		got += n;
	}
	stream->close();
	// An empty or short stream is refused here, before parsing.
	if (size <= 0 || got < size)
		return nullptr;

	Ref<MemoryStream> memory = new MemoryStream(data.data(), size, true, false);
	Ref<SwfReader> swf = new SwfReader(memory);
	FlashMovieFactory factory;
	return factory.createMovie(swf);
}

}
