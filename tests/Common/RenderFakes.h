#pragma once

#include <cstdint>
#include <utility>
#include <vector>
#include "Render/IRenderView.h"
#include "Render/ISimpleTexture.h"

namespace korvane::test
{

//! A 64 × 64 view with no device behind it that does nothing; recording views override what they note.
class NullRenderView : public render::IRenderView
{
public:
	void close() override {}
	bool reset(const render::RenderViewDefaultDesc&) override { return true; }
	void resize(int32_t, int32_t) override {}
	int32_t getWidth() const override { return 64; }
	int32_t getHeight() const override { return 64; }
	bool isActive() const override { return true; }
	bool isFullScreen() const override { return false; }
	void setViewport(const render::Viewport&) override {}
	render::Viewport getViewport() const override { return render::Viewport(); }
	bool begin(render::RenderTargetSet*, int32_t, bool) override { return true; }
	bool begin() override { return true; }
	void clear(uint32_t, const render::Color4f*, float, int32_t) override {}
	void setVertexBuffer(render::VertexBuffer*) override {}
	void setIndexBuffer(render::IndexBuffer*) override {}
	void setProgram(render::IProgram*) override {}
	void draw(const render::Primitives&) override {}
	void end() override {}
	void present() override {}
	void pushMarker(const char*) override {}
	void popMarker() override {}
};

//! A texture that has a size and, when made from data, keeps the texels; counts its destroys.
class FakeTexture : public render::ISimpleTexture
{
public:
	FakeTexture(int32_t width, int32_t height, std::vector<uint8_t> texels = {})
		: texels(std::move(texels)), m_width(width), m_height(height)
	{
	}

	void destroy() override { ++destroyed; }
	int32_t getWidth() const override { return m_width; }
	int32_t getHeight() const override { return m_height; }
	int32_t getDepth() const override { return 1; }
	bool lock(int32_t, render::Lock&) override { return false; }
	void unlock(int32_t) override {}

	std::vector<uint8_t> texels;
	int destroyed = 0;

private:
	int32_t m_width;
	int32_t m_height;
};

}
