#pragma once

#include <vector>
#include "Render/IRenderView.h"

namespace korvane::mesh::test
{

//! A view that draws nothing and keeps the primitives of every draw, in order.
class RecordingRenderView : public render::IRenderView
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
	void draw(const render::Primitives& primitives) override { draws.push_back(primitives); }
	void end() override {}
	void present() override {}
	void pushMarker(const char*) override {}
	void popMarker() override {}

	std::vector<render::Primitives> draws;
};

}
