#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Resource/IResourceFactory.h"

namespace korvane
{
class IStream;
}

namespace korvane::db
{
class Database;
}

namespace korvane::render
{
class IRenderSystem;
}

namespace korvane::terrain
{

class Heightfield;
class HeightfieldResource;

/*! Makes terrain heightfields from assets: the samples of the "Data" stream, then the height
 * texture (a quarter of the grid's power-of-two size per side, 16-bit float) and the normal
 * texture (half of it, four bytes per texel), each computed in four row bands over the job manager.
 */
class HeightfieldFactory : public resource::IResourceFactory
{
	KORVANE_RTTI_CLASS;

public:
	//! Largest grid accepted: 2 · 4096² bytes of samples, and textures of 1024² and 2048².
	static constexpr uint32_t MaxSize = 4096;

	HeightfieldFactory(db::Database* database, render::IRenderSystem* renderSystem);

	~HeightfieldFactory() override;

	TypeSet getResourceTypes() const override;

	bool isCacheable() const override;

	Ref<Object> create(resource::IResourceManager* resourceManager, const TypeInfo& productType, const Guid& guid) const override;

	/*! Reads 2 · size² bytes of samples; what the stream does not hold stays zero. False (with an
	 * error line) for a size above MaxSize, before anything is allocated.
	 */
	static Ref<Heightfield> readHeightfield(const HeightfieldResource& resource, IStream* stream);

	//! The largest power of two not above size; 1 for 0.
	static uint32_t largestPowerOfTwo(uint32_t size);

	//! Builds and sets both textures; one the render system refuses stays empty.
	static void createTextures(render::IRenderSystem* renderSystem, Heightfield* heightfield);

private:
	Ref<db::Database> m_database;
	Ref<render::IRenderSystem> m_renderSystem;
};

}
