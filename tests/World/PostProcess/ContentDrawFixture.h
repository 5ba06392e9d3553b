#pragma once

#include <array>
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "Render/Dx9/RenderFixture.h"
#include "Render/Resource/ContentDatabase.h"
#include "Render/Resource/ShaderFactory.h"
#include "Resource/ResourceManager.h"

namespace korvane::world::test
{

//! The device, and a database whose shader assets bind through a resource manager over it.
class ContentDrawFixture : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		ASSERT_TRUE(m_content.get());
		m_resourceManager = new resource::ResourceManager();
		m_resourceManager->addFactory(new render::ShaderFactory(m_content.get(), m_renderSystem));
	}

	void TearDown() override
	{
		if (m_resourceManager)
			m_resourceManager->removeAllFactories();
		m_resourceManager = nullptr;
		RenderFixture::TearDown();
	}

	render::test::ContentDatabase m_content;
	Ref<resource::ResourceManager> m_resourceManager;
};

//! Bytes B, G, R, A of one pixel.
inline std::array<int, 4> pixel(const std::vector<uint8_t>& pixels, int32_t width, int32_t x, int32_t y)
{
	const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
	return { pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3] };
}

}
