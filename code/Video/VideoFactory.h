#pragma once

#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane::db
{
class Database;
}

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::video
{

//! Makes videos from video assets: the asset's "Data" stream is an Ogg Theora file. One video per GUID.
class VideoFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	VideoFactory(db::Database* database, render::IRenderSystem* renderSystem);

	~VideoFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	//! Null for a missing asset or "Data" stream, a stream the decoder refuses or a texture that cannot be made.
	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& resourceType, const Guid& guid) const override;

private:
	Ref<db::Database> m_database;
	Ref<render::IRenderSystem> m_renderSystem;
};

}
