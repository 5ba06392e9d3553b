/*
 * Loads a heightfield in two stages: the raw samples are read from the asset's data stream into
 * memory, then a height and a normal texture are derived from them. Each texture is filled by band
 * jobs that only read the heightfield and write separate rows of one texel array, so they need no
 * locks. The samples must therefore be complete before the textures are started, and the texel
 * arrays must outlive the jobs.
 */
#include <cmath>
#include <vector>
#include "Core/Io/IStream.h"
#include "Core/Io/ReadExact.h"
#include "Core/Log/Log.h"
#include "Core/Misc/Half.h"
#include "Core/Thread/Functor.h"
#include "Core/Thread/Job.h"
#include "Core/Thread/JobManager.h"
#include "Database/Database.h"
#include "Database/Instance.h"
#include "Render/IRenderSystem.h"
#include "Terrain/Heightfield.h"
#include "Terrain/HeightfieldFactory.h"
#include "Terrain/HeightfieldResource.h"

namespace korvane::terrain
{
namespace
{

// One band of rows [first, last) of a derived texture of `side` texels per side.
class TextureBandJob final : public Functor
{
public:
	TextureBandJob(const Heightfield* heightfield, void* texels, uint32_t side, uint32_t first, uint32_t last, bool normals)
	:	m_heightfield(heightfield)
	,	m_texels(texels)
	,	m_side(side)
	,	m_first(first)
	,	m_last(last)
	,	m_normals(normals)
	{
	}

	void operator()() override
	{
		if (m_normals)
			normalRows();
		else
			heightRows();
	}

private:
	const Heightfield* m_heightfield;
	void* m_texels;
	uint32_t m_side;
	uint32_t m_first;
	uint32_t m_last;
	bool m_normals;

	void heightRows()
	{
		const uint32_t size = m_heightfield->getSize();
		auto* out = static_cast<uint16_t*>(m_texels);
		for (uint32_t j = m_first; j < m_last; ++j)
			for (uint32_t i = 0; i < m_side; ++i)
			{
				// Maps texels to samples: for size 1024 and side 256, texel 1 reads sample 4. The
				// product stays below 2^24 under MaxSize, so it converts to float exactly.
				const float gx = float(i * size) / float(m_side);
				const float gz = float(j * size) / float(m_side);
				out[size_t(j) * m_side + i] = core::floatToHalf(m_heightfield->getGridHeight(gx, gz));
			}
	}

	void normalRows()
	{
		const uint32_t size = m_heightfield->getSize();
		// Step of the forward differences, in grid units. The size is at least 2 here, since
		// smaller grids give a normal texture of side 0 and no job is started.
		const float epsilon = 1.0f / float(size);
		auto* out = static_cast<uint8_t*>(m_texels);
		for (uint32_t j = m_first; j < m_last; ++j)
			for (uint32_t i = 0; i < m_side; ++i)
			{
				const float x = float(i * size) / float(m_side);
				const float z = float(j * size) / float(m_side);
				const float h0 = m_heightfield->getGridHeight(x, z);
				const float hz = m_heightfield->getGridHeight(x, z + epsilon);
				const float hx = m_heightfield->getGridHeight(x + epsilon, z);
				// Slopes are height differences over the small step, with the step itself as the y
				// part. Flat ground gives (0, 1, 0) after normalizing, stored as 127, 255, 127.
				const Vector4 n = normalize3(Vector4(100.0f * (h0 - hx), epsilon, 100.0f * (h0 - hz), 0.0f));
				uint8_t* texel = out + (size_t(j) * m_side + i) * 4;
				texel[0] = toByte(n.x);
				texel[1] = toByte(n.y);
				texel[2] = toByte(n.z);
				texel[3] = 0;
			}
	}

	static uint8_t toByte(float c)
	{
		const float v = (c + 1.0f) * 0.5f * 255.0f;
		// Converting a float outside the byte's range is undefined, so such values and NaN become
		// 0.
		return (v >= 0.0f && v < 256.0f) ? uint8_t(v) : 0;
	}
};

// Four bands started together; without functors from the pool the rows are computed here.
void computeBands(const Heightfield* heightfield, void* texels, uint32_t side, bool normals)
{
	// Neighbouring bands share a bound, so no row is skipped or done twice even when side is not a
	// multiple of 4: side 10 gives 0, 2, 5, 7, 10. A side of 1 leaves the first three bands empty.
	const uint32_t bounds[5] = { 0, side / 4, side / 2, side * 3 / 4, side };
	Job jobs[4];
	bool pooled = true;
	for (int i = 0; i < 4; ++i)
	{
		jobs[i] = new TextureBandJob(heightfield, texels, side, bounds[i], bounds[i + 1], normals);
		// One missing functor is enough to send all rows to the single pass below, since forking
		// the rest would leave a band unfilled.
		pooled = pooled && jobs[i].getFunctor();
	}
	// The caller uses the texels as soon as this function returns, so every band has to be
	// finished by then.
	if (pooled)
		JobManager::getInstance().fork(jobs);
	else
		TextureBandJob(heightfield, texels, side, 0, side, normals)();
}

Ref<render::ISimpleTexture> createTexture(render::IRenderSystem* renderSystem, uint32_t side, render::TextureFormat format,
	const void* texels, uint32_t pitch)
{
	// A zero-sized texture is never asked for; the heightfield then has none.
	if (!renderSystem || side == 0)
		return nullptr;
	render::SimpleTextureCreateDesc desc;
	desc.width = int32_t(side);
	desc.height = int32_t(side);
	desc.mipCount = 1;
	desc.format = format;
	// The texels are supplied at creation because an immutable texture is not written afterwards.
	desc.immutable = true;
	desc.initialData[0].data = texels;
	desc.initialData[0].pitch = pitch;
	desc.initialData[0].slicePitch = 0;
	return renderSystem->createSimpleTexture(desc);
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.terrain.HeightfieldFactory", HeightfieldFactory, resource::IResourceFactory)

HeightfieldFactory::HeightfieldFactory(db::Database* database, render::IRenderSystem* renderSystem)
:	m_database(database)
,	m_renderSystem(renderSystem)
{
	// The resource is read by type name only; keep its record linked.
	forceLinkType(HeightfieldResource::getClassTypeInfo());
}

HeightfieldFactory::~HeightfieldFactory() = default;

resource::IResourceFactory::TypeSet HeightfieldFactory::getResourceTypes() const
{
	return { &Heightfield::getClassTypeInfo() };
}

bool HeightfieldFactory::isCacheable() const
{
	return true;
}

// Gives null when the database, instance, resource object or stream is missing, or when the size
// is refused; a missing texture does not make it fail.
Ref<Object> HeightfieldFactory::create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const
{
	Ref<db::Instance> instance = m_database ? m_database->getInstance(guid) : nullptr;
	if (!instance)
		return nullptr;
	Ref<HeightfieldResource> resource = checkedCast<HeightfieldResource>(instance->getObject());
	if (!resource)
		return nullptr;
	Ref<IStream> stream = instance->readData(L"Data");
	if (!stream)
		return nullptr;
	Ref<Heightfield> heightfield = readHeightfield(*resource, stream);
	// Closed on success and failure alike; the textures need only the samples already in memory.
	stream->close();
	if (heightfield)
		createTextures(m_renderSystem, heightfield);
	return heightfield;
}

Ref<Heightfield> HeightfieldFactory::readHeightfield(const HeightfieldResource& resource, IStream* stream)
{
	const uint32_t size = resource.getSize();
	if (size > MaxSize)
	{
		log::error << L"Heightfield factory failed; size " << int32_t(size) << L" is above " << int32_t(MaxSize) << Endl;
		return nullptr;
	}
	Ref<Heightfield> heightfield = new Heightfield(resource);

	// Computed in 64 bits; with the cap above it fits a read count. A short stream leaves the
	// samples it does not hold at zero.
	const uint64_t byteCount = uint64_t(size) * uint64_t(size) * 2u;
	// A size of 0 skips the read and yields an empty heightfield. At MaxSize the count is
	// 33,554,432, well within int32_t.
	if (stream && byteCount > 0)
		readExact(stream, heightfield->getHeights(), int32_t(byteCount));
	return heightfield;
}

uint32_t HeightfieldFactory::largestPowerOfTwo(uint32_t size)
{
	// Scans down from the top bit, so the first set bit is the answer: 1000 gives 512.
	for (int32_t bit = 31; bit >= 0; --bit)
	{
		if (size & (1u << bit))
			return 1u << bit;
	}
	return 1;
}

void HeightfieldFactory::createTextures(render::IRenderSystem* renderSystem, Heightfield* heightfield)
{
	// A grid of 1025 gives p = 1024, so a height texture of side 256 and a normal texture of side
	// 512. Sizes 0 and 1 give p = 1 and neither texture.
	const uint32_t p = largestPowerOfTwo(heightfield->getSize());

	const uint32_t t = p / 4;
	// Declared here so that the texels stay alive through both the band jobs and the texture
	// creation.
	std::vector<uint16_t> heights(size_t(t) * t);
	if (t > 0)
		computeBands(heightfield, heights.data(), t, false);
	heightfield->setHeightTexture(createTexture(renderSystem, t, render::TfR16F, heights.data(), 2 * t));

	// A size of 2 or 3 gives n = 1 but t = 0 above, so such a grid has a normal texture and no
	// height texture.
	const uint32_t n = p / 2;
	std::vector<uint8_t> normals(size_t(n) * n * 4);
	if (n > 0)
		computeBands(heightfield, normals.data(), n, true);
	heightfield->setNormalTexture(createTexture(renderSystem, n, render::TfR8G8B8A8, normals.data(), 4 * n));
}

}
