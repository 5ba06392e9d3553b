/*
 * Checks the terrain, ocean and undergrowth entities without a graphics device: fakes stand in for
 * the shader program, view and vertex buffers and record what reaches them. The fixture stores one
 * heightfield, one mask and one shader, which the tests combine into entity descriptions.
 * Rendering only queues blocks in a render context; a test counts them per queue, may run them
 * against a fake view, and flushes before the next count. Undergrowth also needs an update between
 * two renders, since plants are placed by jobs from the camera last rendered. The remaining tests
 * cover serialization, type registration and dispatch by type.
 */
#include <cstring>
#include <gtest/gtest.h>
#include "Core/Math/Random.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Shader/ShaderGraphTestSupport.h"
#include "Terrain/EntityFactory.h"
#include "Terrain/EntityRenderer.h"
#include "Terrain/OceanEntity.h"
#include "Terrain/OceanEntityData.h"
#include "Terrain/TerrainEntity.h"
#include "Terrain/TerrainEntityData.h"
#include "Terrain/TerrainSurface.h"
#include "Terrain/UndergrowthEntity.h"
#include "Terrain/UndergrowthEntityData.h"
#include "TerrainFixture.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/NullEntityData.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"

namespace korvane::terrain::test
{
namespace
{

// Shared assets and camera for the entity tests. GoogleTest makes a new fixture object for each
// test, so camera changes, queued blocks and recorded parameters don't carry over from one test to
// another.
class EntitiesTest : public TerrainFixture
{
protected:
	// The base fixture must be set up first, as the shader and assets are added to what it
	// provides. The sine product lies within -1 to 1, so heights stay between 10000 and 50000 and
	// the cast to uint16_t can't wrap.
	void SetUp() override
	{
		TerrainFixture::SetUp();
		m_program = new FakeProgram();
		m_shader = m_shaders->add({ L"Default" }, m_program);
		// Hills over a 64 × 64 grid of a 128-unit box.
		m_heightfield = storeHeightfield(64, Vector4(128.0f, 20.0f, 128.0f, 0.0f), 9, 1,
			[](uint32_t x, uint32_t z) { return uint16_t(30000 + 20000 * std::sin(float(x) * 0.3f) * std::cos(float(z) * 0.2f)); });
		// Material 1 everywhere lets plants grow on the whole terrain; a mask of zeros grows none,
		// as the density test shows.
		m_fullMask = storeMask(16, [](uint32_t, uint32_t) { return uint8_t(1); });
	}

	// Leaves spread distance, cell radius and plant scale at their defaults of 30, 20 and 1. The
	// placement test repeats those three numbers in its own input, so setting them here would
	// break the comparison.
	Ref<UndergrowthEntityData> undergrowthData(int32_t density, const Guid& mask)
	{
		Ref<UndergrowthEntityData> data = new UndergrowthEntityData();
		data->setHeightfield(m_heightfield);
		data->setMaterialMask(mask);
		data->setShader(m_shader);
		data->setDensity(density);
		return data;
	}

	//! A camera at (x, 30, z) looking along +z, near 1 and far 500.
	void setCamera(float x, float z)
	{
		// Vectors are rows here, so the translation sits in row 3 and is the negated camera
		// position. With no rotation, the inverse view has the position itself in that row, which
		// the ocean test reads back.
		Matrix44 view = Matrix44::identity();
		view.setRow(3, Vector4(-x, -30.0f, -z, 1.0f));
		m_view->setView(view);
		m_view->setEyePosition(Vector4(x, 30.0f, z, 1.0f));
		// The same frustum serves as view and cull frustum. A test that wants other culling has to
		// set it after this call, or it is overwritten.
		Frustum frustum;
		frustum.buildPerspective(1.2f, 1.0f, 1.0f, 500.0f);
		m_view->setViewFrustum(frustum);
		m_view->setCullFrustum(frustum);
	}

	// Copies the content out while the buffer is locked, so the bytes can still be compared after
	// the unlock.
	static std::vector<uint8_t> bufferBytes(render::VertexBuffer* buffer)
	{
		const auto* data = static_cast<const uint8_t*>(buffer->lock());
		std::vector<uint8_t> bytes(data, data + buffer->getBufferSize());
		buffer->unlock();
		return bytes;
	}

	Ref<FakeProgram> m_program;
	Guid m_shader;
	Guid m_heightfield;
	Guid m_fullMask;
};

// Runs the entity's four jobs and repeats their work in sequence on this thread, then compares
// every byte. This holds only if each job keeps to its own four cells and its own generator, so
// that thread timing can't affect the result.
TEST_F(EntitiesTest, UndergrowthJobsGiveTheSingleThreadResultForTheSameSeeds)
{
	Ref<UndergrowthEntity> entity = undergrowthData(1000, m_fullMask)->createEntity(m_assets.resourceManager, m_renderSystem);
	ASSERT_TRUE(entity);
	Ref<Heightfield> heightfield = checkedCast<Heightfield>(m_assets.resourceManager->bind(Heightfield::getClassTypeInfo(), m_heightfield)->get());
	Ref<MaterialMask> mask = checkedCast<MaterialMask>(m_assets.resourceManager->bind(MaterialMask::getClassTypeInfo(), m_fullMask)->get());

	// The same placement on this thread: the cells of the four jobs in turn, each with its own generator.
	Random seeds(5489);
	Random randoms[4];
	for (uint32_t i = 0; i < 4; ++i)
	{
		// The job seeds must be successive values of one generator. Drawing them in another order
		// would give the jobs different plants.
		EXPECT_EQ(entity->getJobSeed(i), seeds.next());
		randoms[i] = Random(entity->getJobSeed(i));
	}
	// The cells are copied before the first update, because placement changes them and both sides
	// have to start from the same state.
	UndergrowthPlacement::Cell cells[16];
	std::memcpy(cells, entity->getCells(), sizeof(cells));
	// 1000 plants of 8 vertices at 24 bytes each give 192 bytes per plant. The array, like the
	// cells and generators, lives across all camera steps, so plants of cells that aren't placed
	// again must survive from earlier steps.
	std::vector<uint8_t> expected(1000 * 192, 0);

	// The repeated 0 checks a camera that stands still. The later steps move it forwards and then
	// back, and one extra random number drawn on either side would show up in every later
	// placement of that job.
	for (float z : { 0.0f, 0.0f, 40.0f, 90.0f, -60.0f })
	{
		setCamera(z * 0.3f, z);
		// Rendering comes first to hand the entity this camera; the update then places plants for
		// it. The queued blocks aren't wanted here and are flushed, and waitJobs must return
		// before the vertices are read.
		entity->render(m_renderContext, m_view);
		m_renderContext->flush();
		entity->update(nullptr);
		entity->waitJobs();

		Frustum frustum = m_view->getViewFrustum();
		// Placement sees a shortened frustum: near 1 plus the spread distance 30 puts the far
		// plane at 31 instead of 500.
		frustum.setFarZ(frustum.getNearZ() + 30.0f);
		const UndergrowthPlacement::Input input{ heightfield, mask, m_view->getView(), frustum, { 30.0f, 20.0f, 1.0f } };
		// Job 0 takes cells 0 to 3, job 1 cells 4 to 7, and so on up to cell 15. The limit of 8000
		// is the vertex count, 1000 × 8.
		for (uint32_t job = 0; job < 4; ++job)
			UndergrowthPlacement::placeCells(input, cells, job * 4, job * 4 + 4, randoms[job], expected.data(), 8000);
		ASSERT_EQ(entity->getVertices(), expected) << "camera at " << z;
		for (uint32_t i = 0; i < 16; ++i)
			EXPECT_EQ(entity->getCells()[i].center, cells[i].center);
	}

	// Plants were written where the cells stand: 62 per cell, the last 64 vertices and every
	// vertex's four bytes at offset 16 stay zero.
	const std::vector<uint8_t>& vertices = entity->getVertices();
	// 1000 / 16 rounds down to 62, so 16 × 62 = 992 plants are used. Cell 15 starts at vertex 7440
	// and ends at 7936, which leaves 64 of the 8000 vertices untouched.
	EXPECT_EQ(entity->getCells()[15].plantCount, 62u);
	EXPECT_EQ(entity->getCells()[15].firstVertex, 15u * 62u * 8u);
	bool written = false;
	// Byte 4 of a vertex belongs to the y of its position. One non-zero byte is enough to show
	// that the comparison above wasn't between two empty arrays.
	for (uint32_t v = 0; v < 992 * 8; ++v)
		written = written || vertices[v * 24 + 4] != 0;
	EXPECT_TRUE(written);
	for (uint32_t v = 992 * 8; v < 8000; ++v)
		for (uint32_t b = 0; b < 24; ++b)
			ASSERT_EQ(vertices[v * 24 + b], 0) << v;
	// Offset 16 is a gap in the vertex layout: the normal ends there and the next element begins
	// at 20. Stray bytes in it would make byte-wise comparisons unreliable.
	for (uint32_t v = 0; v < 8000; ++v)
		ASSERT_EQ(std::memcmp(&vertices[v * 24 + 16], "\0\0\0\0", 4), 0) << v;
}

// Follows the vertices from placement to the vertex buffer. The jobs fill an array in the entity,
// and the buffer changes only when the queued upload block is run by the render context.
TEST_F(EntitiesTest, UndergrowthVerticesReachTheBufferOnlyThroughTheRenderThreadUpload)
{
	Ref<UndergrowthEntity> entity = undergrowthData(160, m_fullMask)->createEntity(m_assets.resourceManager, m_renderSystem);
	ASSERT_TRUE(entity);
	render::VertexBuffer* buffer = entity->getVertexBuffer();
	ASSERT_EQ(buffer->getBufferSize(), 160u * 192u);
	EXPECT_EQ(m_renderSystem->vertexLayouts.back(), (render::VertexElements{ render::VertexElement(render::DuPosition, render::DtFloat3, 0, 0),
		render::VertexElement(render::DuNormal, render::DtHalf2, 12, 0), render::VertexElement(render::DuCustom, render::DtHalf2, 20, 0) }));
	EXPECT_TRUE(m_renderSystem->vertexDynamic.back());
	const render::Primitives& p = entity->getPrimitives();
	// Each plant is two quads, so 4 triangles and 8 vertices: 160 plants give 640 triangles and a
	// highest index of 1279.
	EXPECT_TRUE(p.type == render::PtTriangles && p.indexed && p.offset == 0 && p.count == 640 && p.minIndex == 0 && p.maxIndex == 1279);
	const auto* indices = static_cast<const uint16_t*>(entity->getIndexBuffer()->lock());
	const uint16_t plant3[12] = { 24, 25, 26, 24, 26, 27, 28, 29, 30, 28, 30, 31 };
	// A plant takes 12 indices, so plant 3 starts at index 36 and its vertices at 24. Each quad
	// splits along the diagonal from its first to its third corner.
	EXPECT_EQ(std::memcmp(indices + 36, plant3, sizeof(plant3)), 0);
	entity->getIndexBuffer()->unlock();

	setCamera(0.0f, 0.0f);
	entity->render(m_renderContext, m_view);
	m_renderContext->flush();
	entity->update(nullptr);
	// The first render supplied the camera and the update started the placement; this second
	// render queues the result. No waitJobs call stands between them, so the upload count below
	// depends on render having the finished placement.
	entity->render(m_renderContext, m_view);
	// Placed, queued (the upload first, then the plants in the alpha-blend queue), but not yet in the buffer.
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqOpaque), 1u);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqAlphaBlend), 1u);
	const std::vector<uint8_t> zeros(160 * 192, 0);
	EXPECT_EQ(bufferBytes(buffer), zeros);
	EXPECT_NE(entity->getVertices(), zeros);

	FakeView view;
	// Running the queues performs the upload and then the drawing. The single recorded draw shows
	// that the upload block itself draws nothing.
	m_renderContext->render(&view, render::RqOpaque | render::RqAlphaBlend);
	EXPECT_EQ(bufferBytes(buffer), entity->getVertices());
	EXPECT_EQ(view.draws.size(), 1u);
	// 50 equals the default spread distance 30 plus the default cell radius 20.
	EXPECT_EQ(m_program->floats[render::getParameterHandle(L"MaxRadius")], 50.0f);
	m_renderContext->flush();

	// A camera standing still keeps its cells: nothing new to upload.
	const std::vector<uint8_t> before = entity->getVertices();
	entity->update(nullptr);
	entity->render(m_renderContext, m_view);
	EXPECT_EQ(entity->getVertices(), before);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqOpaque), 0u);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqAlphaBlend), 1u);
	m_renderContext->flush();

	// A buffer that lost its content gets the vertices again.
	static_cast<FakeVertexBuffer*>(buffer)->loseContent();
	// No update comes before this render, so the new upload is due to the lost content alone and
	// not to a new placement.
	entity->render(m_renderContext, m_view);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqOpaque), 1u);
}

// Covers the density limits and the cases in which an entity is created but has nothing to plant.
TEST_F(EntitiesTest, UndergrowthDensityIsCheckedAndEmptyMasksPlantNothing)
{
	// 8192 plants need 65536 vertices, exactly what 16-bit indices can address (0 to 65535). One
	// plant more would need index 65543.
	for (int32_t density : { -1, 0, 8193, 100000000 })
		EXPECT_FALSE(undergrowthData(density, m_fullMask)->createEntity(m_assets.resourceManager, m_renderSystem)) << density;
	EXPECT_TRUE(undergrowthData(8192, m_fullMask)->createEntity(m_assets.resourceManager, m_renderSystem));

	const Guid zeros = storeMask(16, [](uint32_t, uint32_t) { return uint8_t(0); });
	// Two ways to have no ground for plants: a 16 × 16 mask holding only material 0, and a mask of
	// size 0, whose fill function has no texel to set. Neither may stop the entity from being
	// created.
	for (const Guid& mask : { zeros, storeMask(0, [](uint32_t, uint32_t) { return uint8_t(1); }) })
	{
		Ref<UndergrowthEntity> entity = undergrowthData(1000, mask)->createEntity(m_assets.resourceManager, m_renderSystem);
		ASSERT_TRUE(entity);
		setCamera(0.0f, 0.0f);
		// Several frames, so that placement also runs with a camera known from an earlier render,
		// and cells left without a place are tried again.
		for (int frame = 0; frame < 3; ++frame)
		{
			entity->update(nullptr);
			entity->render(m_renderContext, m_view);
			m_renderContext->flush();
		}
		EXPECT_EQ(entity->getVertices(), std::vector<uint8_t>(1000 * 192, 0));
		// The largest finite float marks a cell that has no place on the terrain.
		EXPECT_EQ(entity->getCells()[0].center.x, 3.4028235e38f);
	}

	// Fewer than 16 plants: cells hold none, nothing is written.
	Ref<UndergrowthEntity> few = undergrowthData(15, m_fullMask)->createEntity(m_assets.resourceManager, m_renderSystem);
	ASSERT_TRUE(few);
	// 15 / 16 rounds down to 0 plants per cell. This entity is updated without ever having been
	// rendered, which must work too.
	few->update(nullptr);
	few->waitJobs();
	EXPECT_EQ(few->getVertices(), std::vector<uint8_t>(15 * 192, 0));

	// A fresh GUID with nothing stored under it: a mask that can't be loaded makes creation fail,
	// unlike a mask that is merely empty.
	Guid missing;
	missing.create();
	EXPECT_FALSE(undergrowthData(100, missing)->createEntity(m_assets.resourceManager, m_renderSystem));
}

// Checks the ocean's fixed grid first, then the shader parameters set when its queued block runs.
TEST_F(EntitiesTest, OceanGridAndParameters)
{
	Ref<OceanEntityData> data = new OceanEntityData();
	data->setHeightfield(m_heightfield);
	data->setShader(m_shader);
	data->setAltitude(12.0f);
	data->getWaves()[3] = { Vector2(0.5f, -0.5f), 2.0f, 0.25f };
	Ref<OceanEntity> ocean = new OceanEntity();
	ASSERT_TRUE(ocean->create(m_assets.resourceManager, m_renderSystem, data));

	// 100 × 100 vertices of two floats take 80000 bytes. The 99 × 99 quads have 6 indices of 4
	// bytes each, 235224 bytes, and make 19602 triangles.
	ASSERT_EQ(ocean->getVertexBuffer()->getBufferSize(), 80000u);
	ASSERT_EQ(ocean->getIndexBuffer()->getBufferSize(), 235224u);
	EXPECT_EQ(ocean->getIndexBuffer()->getIndexType(), render::ItUInt32);
	const render::Primitives& p = ocean->getPrimitives();
	EXPECT_TRUE(p.type == render::PtTriangles && p.indexed && p.offset == 0 && p.count == 19602 && p.minIndex == 0 && p.maxIndex == 9999);
	const auto* positions = static_cast<const float*>(ocean->getVertexBuffer()->lock());
	EXPECT_EQ(positions[0], -1.0f);
	// The expected values use the same float steps as a grid spacing of 2 / 99, because the
	// comparison is exact and a plain 1.0f could differ in the last bit.
	EXPECT_EQ(positions[(99 * 100 + 99) * 2], 99.0f * (2.0f / 99.0f) - 1.0f);
	// Row 2, column 5, second float: the value follows the row, so swapped axes would give 5 steps
	// instead of 2.
	EXPECT_EQ(positions[(2 * 100 + 5) * 2 + 1], 2.0f * (2.0f / 99.0f) - 1.0f);
	ocean->getVertexBuffer()->unlock();
	const auto* indices = static_cast<const uint32_t*>(ocean->getIndexBuffer()->lock());
	const uint32_t first[6] = { 101, 100, 0, 1, 101, 0 };
	EXPECT_EQ(std::memcmp(indices, first, sizeof(first)), 0);
	// c outer, r inner: the second quad is (c 0, r 1).
	EXPECT_EQ(indices[6], 201u);
	// An index of 201 is row 2, column 1, the far corner of the quad one row up from the first.
	// With columns as the inner loop it would be 102.
	ocean->getIndexBuffer()->unlock();

	setCamera(5.0f, 7.0f);
	ocean->render(m_renderContext, m_view);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqAlphaBlend), 1u);
	FakeView view;
	// Parameters reach the program only when the block runs, so the checks on it have to come
	// after this call.
	m_renderContext->render(&view, render::RqAlphaBlend);
	EXPECT_EQ(m_program->floats[render::getParameterHandle(L"ViewPlane")], 1.0f);
	EXPECT_EQ(m_program->floats[render::getParameterHandle(L"OceanRadius")], 500.0f);
	EXPECT_EQ(m_program->floats[render::getParameterHandle(L"OceanAltitude")], 12.0f);
	EXPECT_EQ(m_program->floats[render::getParameterHandle(L"ViewRatio")], 1.0f);
	const std::vector<Vector4>& waves = m_program->vectors[render::getParameterHandle(L"WaveData")];
	// The whole array of 32 waves is sent, including those never set, which arrive as zeros. Each
	// wave packs its direction into x and y and its amplitude into z.
	ASSERT_EQ(waves.size(), 32u);
	EXPECT_EQ(waves[3], Vector4(0.5f, -0.5f, 2.0f, 0.25f));
	EXPECT_EQ(waves[31], Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	// In x, y and z this is minus half the world extent of 128, 20 and 128, so the terrain is
	// centred on the origin.
	EXPECT_EQ(m_program->vectors[render::getParameterHandle(L"WorldOrigin")][0], Vector4(-64.0f, -10.0f, -64.0f, -1.0f));
	EXPECT_EQ(m_program->vectors[render::getParameterHandle(L"CameraPosition")][0], Vector4(5.0f, 30.0f, 7.0f, 1.0f));
	const Matrix44& viewInverse = m_program->matrices[render::getParameterHandle(L"ViewInverse")];
	EXPECT_EQ(viewInverse.getRow(3), Vector4(5.0f, 30.0f, 7.0f, 1.0f));
	EXPECT_TRUE(m_program->textures[render::getParameterHandle(L"Heightfield")]);
	m_renderContext->flush();

	// A pass whose technique the shader lacks queues nothing.
	m_view->setTechnique(render::getParameterHandle(L"Depth"));
	ocean->render(m_renderContext, m_view);
	EXPECT_EQ(m_renderContext->getQueuedCount(render::RqAlphaBlend), 0u);
}

// The wave array has a fixed size, so a document with more items must neither write past its end
// nor replace its last entry.
TEST_F(EntitiesTest, OceanWavesReadAtMostThirtyTwoItems)
{
	Ref<OceanEntityData> data = new OceanEntityData();
	for (int i = 0; i < 32; ++i)
		data->getWaves()[i] = { Vector2(float(i), 1.0f), float(i) * 2.0f, 0.5f };
	std::string document = render::test::writeXml(data);
	ASSERT_FALSE(document.empty());
	// A 33rd item is read and dropped.
	const size_t lastItem = document.rfind("<item>");
	// The 7 is the length of the closing tag, so the copied text is one whole item and the
	// insertion point lies right behind it.
	const size_t end = document.find("</item>", lastItem) + 7;
	std::string item = document.substr(lastItem, end - lastItem);
	const size_t value = item.find("31");
	ASSERT_NE(value, std::string::npos);
	// Only the direction changes, from 31 to 77; the amplitude in the copy stays 62.
	item.replace(value, 2, "77");
	document.insert(end, item);
	Ref<OceanEntityData> read = checkedCast<OceanEntityData>(render::test::readXml(document));
	ASSERT_TRUE(read);
	for (int i = 0; i < 32; ++i)
		EXPECT_EQ(read->getWaves()[i].amplitude, float(i) * 2.0f) << i;
	// This check catches a 33rd item that overwrites the last slot: x would be 77. The amplitude
	// loop can't see that, as both items have 62.
	EXPECT_EQ(read->getWaves()[31].direction.x, 31.0f);

	Ref<OceanEntityData> binary = checkedCast<OceanEntityData>(render::test::readBinary(render::test::writeBinary(data)));
	ASSERT_TRUE(binary);
	EXPECT_EQ(binary->getWaves()[17].direction.x, 17.0f);
}

// Defaults are compared as literals, so changing one in a class has to be matched here. Each
// description is then written and read back, some as XML and some as binary.
TEST_F(EntitiesTest, DescriptionsAndResourcesRoundTripWithTheirDefaults)
{
	Ref<TerrainEntityData> terrain = new TerrainEntityData();
	EXPECT_EQ(terrain->getPatchLodDistance(), 1500.0f);
	EXPECT_EQ(terrain->getSurfaceLodDistance(), 100.0f);
	Ref<TerrainSurface> surface = new TerrainSurface();
	surface->getLayers().push_back(resource::ResourceRef<render::Shader>(m_shader));
	terrain->setSurface(surface);
	terrain->setHeightfield(m_heightfield);
	Ref<TerrainEntityData> terrainRead = checkedCast<TerrainEntityData>(render::test::readXml(render::test::writeXml(terrain)));
	ASSERT_TRUE(terrainRead && terrainRead->getSurface());
	EXPECT_EQ(terrainRead->getSurface()->getLayers().size(), 1u);
	EXPECT_EQ(terrainRead->getSurface()->getLayers()[0].getGuid(), m_shader);
	EXPECT_EQ(terrainRead->getHeightfield().getGuid(), m_heightfield);

	Ref<UndergrowthEntityData> undergrowth = new UndergrowthEntityData();
	EXPECT_TRUE(undergrowth->getDensity() == 1000 && undergrowth->getSpreadDistance() == 30.0f && undergrowth->getCellRadius() == 20.0f &&
		undergrowth->getPlantScale() == 1.0f);
	undergrowth->setDensity(77);
	Ref<UndergrowthEntityData> undergrowthRead = checkedCast<UndergrowthEntityData>(render::test::readBinary(render::test::writeBinary(undergrowth)));
	ASSERT_TRUE(undergrowthRead);
	EXPECT_EQ(undergrowthRead->getDensity(), 77);

	Ref<HeightfieldResource> resource = new HeightfieldResource(513, Vector4(1.0f, 2.0f, 3.0f, 0.0f), 17, 2);
	Ref<HeightfieldResource> resourceRead = checkedCast<HeightfieldResource>(render::test::readBinary(render::test::writeBinary(resource)));
	ASSERT_TRUE(resourceRead);
	EXPECT_TRUE(resourceRead->getSize() == 513 && resourceRead->getPatchDim() == 17 && resourceRead->getDetailSkip() == 2 &&
		resourceRead->getWorldExtent() == Vector4(1.0f, 2.0f, 3.0f, 0.0f));

	// One expected row of the type registry: the registered name, its direct base, whether it is
	// editable, and whether instances can be made from the type alone.
	struct Record
	{
		const wchar_t* name;
		const wchar_t* base;
		bool editable;
		bool factory;
	};
	// The types with an instance factory are those deriving from ISerializable or EntityData,
	// since reading a document has to create them. Of these, only the three entity descriptions
	// are editable.
	const Record records[] = { { L"korvane.terrain.EntityFactory", L"korvane.world.IEntityFactory", false, false },
		{ L"korvane.terrain.EntityRenderer", L"korvane.world.IEntityRenderer", false, false },
		{ L"korvane.terrain.Heightfield", L"korvane.Object", false, false },
		{ L"korvane.terrain.HeightfieldFactory", L"korvane.resource.IResourceFactory", false, false },
		{ L"korvane.terrain.HeightfieldResource", L"korvane.ISerializable", false, true },
		{ L"korvane.terrain.MaterialMask", L"korvane.Object", false, false },
		{ L"korvane.terrain.MaterialMaskFactory", L"korvane.resource.IResourceFactory", false, false },
		{ L"korvane.terrain.MaterialMaskResource", L"korvane.ISerializable", false, true },
		{ L"korvane.terrain.OceanEntity", L"korvane.world.Entity", false, false },
		{ L"korvane.terrain.OceanEntityData", L"korvane.world.EntityData", true, true },
		{ L"korvane.terrain.TerrainEntity", L"korvane.world.Entity", false, false },
		{ L"korvane.terrain.TerrainEntityData", L"korvane.world.EntityData", true, true },
		{ L"korvane.terrain.TerrainSurface", L"korvane.ISerializable", false, true },
		{ L"korvane.terrain.TerrainSurfaceCache", L"korvane.Object", false, false },
		{ L"korvane.terrain.UndergrowthEntity", L"korvane.world.Entity", false, false },
		{ L"korvane.terrain.UndergrowthEntityData", L"korvane.world.EntityData", true, true } };
	// The lookups below use name strings, which give the linker no reference to a class. These
	// calls name the two types directly and come before the first lookup.
	forceLinkType(EntityRenderer::getClassTypeInfo());
	forceLinkType(EntityFactory::getClassTypeInfo());
	for (const Record& record : records)
	{
		const TypeInfo* type = TypeInfo::find(record.name);
		// The name is narrowed character by character for the message, which works because the
		// names in the table are plain ASCII.
		ASSERT_TRUE(type) << std::string(record.name, record.name + wcslen(record.name));
		EXPECT_EQ(type->getVersion(), 0);
		EXPECT_EQ(type->isEditable(), record.editable);
		EXPECT_EQ(type->getInstanceFactory() != nullptr, record.factory);
		ASSERT_TRUE(type->getBase());
		EXPECT_EQ(std::wstring(type->getBase()->getName()), std::wstring(record.base));
	}
}

// Takes each description through the factory to an entity, then through the world context to the
// terrain renderer, and counts what arrives in the queues.
TEST_F(EntitiesTest, FactoryBuildsEachKindAndRendererDispatches)
{
	Ref<EntityFactory> factory = new EntityFactory(m_assets.resourceManager, m_renderSystem);
	EXPECT_EQ(factory->getEntityTypes(), (world::IEntityFactory::TypeSet{ &TerrainEntityData::getClassTypeInfo(),
		&OceanEntityData::getClassTypeInfo(), &UndergrowthEntityData::getClassTypeInfo() }));

	Ref<TerrainEntityData> terrainData = new TerrainEntityData();
	terrainData->setHeightfield(m_heightfield);
	terrainData->setShader(m_shader);
	Ref<TerrainSurface> surface = new TerrainSurface();
	surface->getLayers().push_back(resource::ResourceRef<render::Shader>(m_shaders->add({ L"Default" })));
	terrainData->setSurface(surface);
	Ref<world::Entity> terrain = factory->createEntity(nullptr, *terrainData);
	EXPECT_TRUE(checkedCast<TerrainEntity>(terrain));

	Ref<OceanEntityData> oceanData = new OceanEntityData();
	oceanData->setHeightfield(m_heightfield);
	oceanData->setShader(m_shader);
	Ref<world::Entity> ocean = factory->createEntity(nullptr, *oceanData);
	EXPECT_TRUE(checkedCast<OceanEntity>(ocean));

	Ref<world::Entity> undergrowth = factory->createEntity(nullptr, *undergrowthData(100, m_fullMask));
	EXPECT_TRUE(checkedCast<UndergrowthEntity>(undergrowth));

	// A description of a type the factory doesn't list gives null, and so does a terrain
	// description without a heightfield. Neither may crash.
	Ref<world::NullEntityData> other = new world::NullEntityData();
	EXPECT_FALSE(factory->createEntity(nullptr, *other));
	Ref<TerrainEntityData> broken = new TerrainEntityData();
	EXPECT_FALSE(factory->createEntity(nullptr, *broken));

	Ref<EntityRenderer> renderer = new EntityRenderer();
	EXPECT_EQ(renderer->getEntityTypes(), (world::IEntityRenderer::TypeSet{ &TerrainEntity::getClassTypeInfo(), &OceanEntity::getClassTypeInfo(),
		&UndergrowthEntity::getClassTypeInfo() }));
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(renderer);
	Ref<world::WorldContext> context = new world::WorldContext(nullptr, renderers);
	setCamera(0.0f, 0.0f);
	// This has to follow setCamera, which would otherwise leave its narrow cull frustum in place
	// and drop terrain patches from the count.
	m_view->setCullFrustum(Frustum());
	context->render(m_view, terrain);
	context->render(m_view, ocean);
	context->render(m_view, undergrowth);
	// The world context queues into a render context of its own, so the fixture's m_renderContext
	// would show nothing here.
	render::RenderContext* renderContext = context->getRenderContext();
	// Terrain patches in the opaque queue (the frustum holds all 7 × 7 patches); ocean and plants blended.
	EXPECT_EQ(renderContext->getQueuedCount(render::RqOpaque), 49u + 1u);
	// One block for the ocean and one for the plants.
	EXPECT_EQ(renderContext->getQueuedCount(render::RqAlphaBlend), 2u);
	renderContext->flush();
}

}

}
