/*
 * Turns a video asset's GUID into a playable video: it finds the database instance, opens its data
 * stream, has a Theora decoder read the headers and gives that decoder to a new video, returning
 * null at the first step that fails.
 */
#include "Core/Io/IStream.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Render/IRenderSystem.h"
#include "Video/Video.h"
#include "Video/VideoDecoderTheora.h"
#include "Video/VideoFactory.h"

namespace korvane::video
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.video.VideoFactory", VideoFactory, resource::IResourceFactory)

VideoFactory::VideoFactory(db::Database* database, render::IRenderSystem* renderSystem)
:	m_database(database)
,	m_renderSystem(renderSystem)
{
}

VideoFactory::~VideoFactory() = default;

VideoFactory::TypeSet VideoFactory::getResourceTypes() const
{
	return { &Video::getClassTypeInfo() };
}

bool VideoFactory::isCacheable() const
{
	return true;
}

Ref<Object> VideoFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	Ref<db::Instance> instance = m_database ? m_database->getInstance(guid) : nullptr;
	if (!instance)
		return nullptr;
	// The decoder keeps reading the stream while the video plays.
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;
	Ref<VideoDecoderTheora> decoder = new VideoDecoderTheora();
	// The decoder must be created before the video gets it, because Video::create asks it for the
	// picture size and fails without an answer.
	if (!decoder->create(stream))
		return nullptr;
	Ref<Video> video = new Video();
	if (!video->create(m_renderSystem, decoder))
		return nullptr;
	return video;
}

}
