/*
 * Renders a small terrain on a real render system and reads the baked surface targets back to see
 * whether each mask cell's colour lands on the right texels. Heightfield, mask and compiled
 * shaders go through the resource manager into a TerrainEntity. Its render call queues the work,
 * and the render context then plays it into the view, where the bakes happen. Only after that
 * frame can the targets be read and compared.
 */
#include <gtest/gtest.h>
#include "Common/TestDatabase.h"
#include "Render/Context/RenderContext.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/IProgramCompiler.h"
#include "Render/Resource/TextureLinker.h"
#include "Terrain/HeightfieldFactory.h"
#include "Terrain/MaterialMask.h"
#include "Terrain/MaterialMaskFactory.h"
#include "Terrain/TerrainEntity.h"
#include "Terrain/TerrainEntityData.h"
#include "Terrain/TerrainSurface.h"
#include "Terrain/TerrainSurfaceCache.h"
#include "TerrainFakes.h"
#include "TerrainFixture.h"
#include "TerrainShaders.h"
#include "World/WorldRenderView.h"

namespace korvane::terrain::test
{
namespace
{

// Used twice: it is built into the surface graph as the texture's identity, and the shader
// parameter name is later derived from it. Both must come from the same string or the texture is
// never bound.
const char* const MaterialTextureGuid = "{3A5C0E1F-7B2D-4C8E-9F10-2B3C4D5E6F70}";

// Material 0 blue, 1 red, 2 green, as R, G, B, A bytes.
const uint8_t MaterialColors[3][4] = { { 0, 0, 255, 255 }, { 255, 0, 0, 255 }, { 0, 255, 0, 255 } };

// Cells next to each other along x or z always differ, so a shift by one cell is caught. The
// weights are unequal to catch swapped axes too: (1, 0) is material 1 but (0, 1) is material 2.
uint8_t materialOf(uint32_t x, uint32_t z)
{
	return uint8_t((x + 2 * z) % 3);
}

class SurfaceBakeTest : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		// A fatal assertion leaves just the function it is in, so a failed base SetUp returns here
		// and must be checked before m_renderSystem is used.
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_assets.valid());
		m_shaders = new TestShaderFactory();
		// Factories must be registered before the first bind, since the manager finds them by the
		// resource type asked for.
		m_assets.resourceManager->addFactory(new HeightfieldFactory(m_assets.database, m_renderSystem));
		m_assets.resourceManager->addFactory(new MaterialMaskFactory(m_assets.database));
		m_assets.resourceManager->addFactory(m_shaders);
	}

	void TearDown() override
	{
		// Resources and shaders made with the render system are let go before the base fixture
		// shuts down.
		m_assets.close();
		m_shaders = nullptr;
		RenderFixture::TearDown();
	}

	//! The graph compiled into a shader under a new GUID, with the graph's program as technique "Default".
	Guid addGraphShader(const render::ShaderGraph* graph)
	{
		// Expectations here are non-fatal because fatal ones need a void function. A failed step
		// passes null on, so later steps are skipped and no null is dereferenced.
		Ref<render::IProgramCompiler> compiler = m_renderSystem->createProgramCompiler();
		EXPECT_TRUE(compiler);
		Ref<render::ProgramResource> resource = compiler ? compiler->compile(graph, 4, false, nullptr) : nullptr;
		EXPECT_TRUE(resource);
		Ref<render::IProgram> program = resource ? m_renderSystem->createProgram(resource) : nullptr;
		EXPECT_TRUE(program);
		return m_shaders->add({ L"Default" }, program);
	}

	korvane::test::TestDatabase m_assets{ "bake.compact" };
	Ref<TestShaderFactory> m_shaders;
};

TEST_F(SurfaceBakeTest, BakedSurfacesShowTheMaskMaterialsAtChosenTexels)
{
	// A 36-sample grid of 4 × 4 patches over a 320-unit box; an 8 × 8 material mask, two cells per patch side.
	Ref<HeightfieldResource> heightResource = new HeightfieldResource(36, Vector4(320.0f, 40.0f, 320.0f, 0.0f), 9, 1);
	// The highest sample is 35000 + 17500 = 52500, which fits in 16 bits.
	const std::vector<uint8_t> heights = heightBytes(36, [](uint32_t x, uint32_t z) { return uint16_t(x * 1000 + z * 500); });
	const Guid heightfield = m_assets.store(L"Heightfield", heightResource, &heights);
	Ref<MaterialMaskResource> maskResource = new MaterialMaskResource(8);
	std::vector<uint8_t> cells;
	for (uint32_t z = 0; z < 8; ++z)
		for (uint32_t x = 0; x < 8; ++x)
			cells.push_back(materialOf(x, z));
	const Guid maskGuid = m_assets.store(L"Mask", maskResource, &cells);
	Ref<MaterialMask> mask = checkedCast<MaterialMask>(m_assets.resourceManager->bind(MaterialMask::getClassTypeInfo(), maskGuid)->get());
	ASSERT_TRUE(mask);

	// The mask's materials as a texture the surface shader samples by world position.
	std::vector<uint8_t> texels;
	// Colours are looked up through the loaded mask and not the local cells, so a wrongly read
	// mask shows up in the baked pixels.
	for (uint32_t z = 0; z < 8; ++z)
		for (uint32_t x = 0; x < 8; ++x)
			texels.insert(texels.end(), MaterialColors[mask->getMask(x, z)], MaterialColors[mask->getMask(x, z)] + 4);
	render::SimpleTextureCreateDesc desc;
	desc.width = 8;
	desc.height = 8;
	desc.mipCount = 1;
	desc.format = render::TfR8G8B8A8;
	desc.immutable = true;
	// The pitch is 8 texels of 4 bytes.
	desc.initialData[0] = { texels.data(), 32, 0 };
	Ref<render::ISimpleTexture> materials = m_renderSystem->createSimpleTexture(desc);
	ASSERT_TRUE(materials);

	const Guid surfaceShader = addGraphShader(surfaceGraph(MaterialTextureGuid));
	Guid textureGuid;
	// The GUID text is plain ASCII, so widening it character by character is enough.
	ASSERT_TRUE(textureGuid.create(std::wstring(MaterialTextureGuid, MaterialTextureGuid + std::strlen(MaterialTextureGuid))));
	m_shaders->shaders[surfaceShader]->setTextureParameter(render::getParameterNameFromGuid(textureGuid),
		resource::ResourceRef<render::ITexture>(materials.ptr()));

	Ref<TerrainSurface> surface = new TerrainSurface();
	surface->getLayers().push_back(resource::ResourceRef<render::Shader>(surfaceShader));
	Ref<TerrainEntityData> data = new TerrainEntityData();
	data->setHeightfield(heightfield);
	data->setShader(addGraphShader(patchGraph()));
	data->setSurface(surface);
	// With a distance of 1 per level, anything 3 or more units away gets the coarsest surface
	// level.
	data->setSurfaceLodDistance(1.0f);
	Ref<TerrainEntity> entity = new TerrainEntity();
	ASSERT_TRUE(entity->create(m_assets.resourceManager, m_renderSystem, data));
	// The count is per side: 36 samples / 9 per patch = 4, so 16 patches in all.
	ASSERT_EQ(entity->getPatchCount(), 4u);

	// One colour frame from far away: every surface is at level 3 (128 × 128) and baked this frame.
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	Frustum everything;
	// With no planes nothing is culled, so all 16 patches get a surface.
	everything.planeCount = 0;
	view->setCullFrustum(everything);
	view->setViewSize(64.0f, 64.0f);
	view->setTechnique(render::getParameterHandle(L"Default"));
	Matrix44 viewMatrix = Matrix44::identity();
	// The translation is the negated eye position, and the two have to agree. Patch centres then
	// lie at least 880 units ahead, far beyond the last level step.
	viewMatrix.setRow(3, Vector4(0.0f, 0.0f, 1000.0f, 1.0f));
	view->setView(viewMatrix);
	view->setEyePosition(Vector4(0.0f, 0.0f, -1000.0f, 1.0f));
	Ref<render::RenderContext> renderContext = new render::RenderContext(4 * 1024 * 1024);
	// This call only queues; the bakes are drawn when the context is played between begin and end.
	entity->render(renderContext, view);
	ASSERT_TRUE(m_view->begin());
	renderContext->render(m_view, render::RqOpaque);
	m_view->end();
	m_view->present();
	renderContext->flush();

	TerrainSurfaceCache* cache = entity->getSurfaceCache();
	for (uint32_t patch = 0; patch < 16; ++patch)
	{
		render::RenderTargetSet* target = cache->getTarget(patch);
		ASSERT_TRUE(target) << patch;
		ASSERT_EQ(target->getWidth(), 128);
		EXPECT_TRUE(target->isContentValid());
		std::vector<uint8_t> pixels(128 * 128 * 4);
		ASSERT_TRUE(target->read(0, pixels.data()));
		const uint32_t px = patch % 4, pz = patch / 4;
		// The middle of each quarter of the patch lies in one mask cell; rows from the top, bytes B, G, R, A.
		for (uint32_t qz = 0; qz < 2; ++qz)
			for (uint32_t qx = 0; qx < 2; ++qx)
			{
				// Each quarter is 64 texels wide, so its middle is at 32 or 96. That is 32 texels
				// from the nearest cell edge, where filtering could mix two materials.
				const uint32_t tx = 32 + 64 * qx, ty = 32 + 64 * qz;
				const uint8_t* bgra = &pixels[(size_t(ty) * 128 + tx) * 4];
				// Patch 5 is (1, 1), and its quarter (1, 0) covers mask cell (3, 2): (3 + 4) % 3 =
				// 1, so red is expected.
				const uint8_t* expected = MaterialColors[materialOf(px * 2 + qx, pz * 2 + qz)];
				// Target bytes are B, G, R, A while the table is R, G, B, A, hence the crossed
				// indices.
				EXPECT_EQ(bgra[2], expected[0]) << "patch " << patch << " quarter " << qx << "," << qz;
				EXPECT_EQ(bgra[1], expected[1]) << "patch " << patch << " quarter " << qx << "," << qz;
				EXPECT_EQ(bgra[0], expected[2]) << "patch " << patch << " quarter " << qx << "," << qz;
			}
	}

	// The next frame hits every surface: no bake is queued beside the 16 patches.
	entity->render(renderContext, view);
	EXPECT_EQ(renderContext->getQueuedCount(render::RqOpaque), 16u);
	// The second frame is only counted and then dropped without being played.
	renderContext->flush();
	entity = nullptr;
}

}

}
