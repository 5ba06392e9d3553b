/*
 * Prepares a fresh asset database, fake render system, render context and view for a test, and
 * stores terrain assets in it. SetUp registers the factories with the resource manager, after
 * which a test calls storeHeightfield or storeMask and uses the returned GUID to refer to the
 * asset. Both turn a callback over (x, z) into the bytes of the asset's data stream.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/TestDatabase.h"
#include "Core/Math/Frustum.h"
#include "Render/Context/RenderContext.h"
#include "Terrain/HeightfieldFactory.h"
#include "Terrain/HeightfieldResource.h"
#include "Terrain/MaterialMaskFactory.h"
#include "Terrain/MaterialMaskResource.h"
#include "TerrainFakes.h"
#include "World/WorldRenderView.h"

namespace korvane::terrain::test
{

//! Samples as the "Data" stream holds them: 16-bit, little endian, row by row.
inline std::vector<uint8_t> heightBytes(uint32_t size, const std::function<uint16_t(uint32_t x, uint32_t z)>& height)
{
	std::vector<uint8_t> bytes;
	// Widening before the product keeps it from wrapping at 32 bits for large sizes.
	bytes.reserve(size_t(size) * size * 2);
	for (uint32_t z = 0; z < size; ++z)
		for (uint32_t x = 0; x < size; ++x)
		{
			const uint16_t h = height(x, z);
			// The low byte goes first, so 0x1234 becomes 0x34, 0x12. Sample (x, z) starts at byte
			// 2 · (z · size + x): with size 3, sample (1, 2) starts at byte 14 of 18.
			bytes.push_back(uint8_t(h & 0xFF));
			bytes.push_back(uint8_t(h >> 8));
		}
	return bytes;
}

/*! A compact database with the heightfield, material mask and test shader factories on the fake
 * render system, a render context and a world render view that sees everything.
 */
class TerrainFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(m_assets.valid());
		m_renderSystem = new FakeRenderSystem();
		// Kept in a member as well, so tests can add shaders after the factory is registered.
		m_shaders = new TestShaderFactory();
		m_assets.resourceManager->addFactory(new HeightfieldFactory(m_assets.database, m_renderSystem));
		m_assets.resourceManager->addFactory(new MaterialMaskFactory(m_assets.database));
		m_assets.resourceManager->addFactory(m_shaders);
		m_renderContext = new render::RenderContext(4 * 1024 * 1024);
		m_view = new world::WorldRenderView();
		Frustum everything;
		// No planes means there is none for a bounding volume to fall outside of.
		everything.planeCount = 0;
		m_view->setCullFrustum(everything);
		m_view->setViewSize(64.0f, 64.0f);
		m_view->setTechnique(render::getParameterHandle(L"Default"));
	}

	void TearDown() override
	{
		// Flushed while the database is still open.
		m_renderContext->flush();
		m_assets.close();
	}

	Guid storeHeightfield(uint32_t size, const Vector4& extent, uint32_t patchDim, uint32_t detailSkip,
		const std::function<uint16_t(uint32_t, uint32_t)>& height)
	{
		Ref<HeightfieldResource> resource = new HeightfieldResource(size, extent, patchDim, detailSkip);
		const std::vector<uint8_t> data = heightBytes(size, height);
		return m_assets.store(L"Heightfield" + std::to_wstring(++m_count), resource, &data);
	}

	Guid storeMask(uint32_t size, const std::function<uint8_t(uint32_t, uint32_t)>& cell)
	{
		Ref<MaterialMaskResource> resource = new MaterialMaskResource(size);
		std::vector<uint8_t> data;
		// One byte per cell with x running fastest: for size 4, cell (3, 1) is byte 7.
		for (uint32_t z = 0; z < size; ++z)
			for (uint32_t x = 0; x < size; ++x)
				data.push_back(cell(x, z));
		return m_assets.store(L"Mask" + std::to_wstring(++m_count), resource, &data);
	}

	// Declared first, so it is destroyed last, after the references below are released.
	korvane::test::TestDatabase m_assets{ "terrain.compact" };
	Ref<FakeRenderSystem> m_renderSystem;
	Ref<TestShaderFactory> m_shaders;
	Ref<render::RenderContext> m_renderContext;
	Ref<world::WorldRenderView> m_view;
	// Shared by both store methods and raised before use, so names differ within a test:
	// "Heightfield1", then "Mask2".
	int m_count = 0;
};

}
