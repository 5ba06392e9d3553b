#pragma once

#include <string>
#include <vector>
#include "Render/IRenderView.h"
#include "Render/ISimpleTexture.h"

namespace korvane::test
{

//! A render view that only records what blocks ask of it.
class RecordingRenderView : public render::IRenderView
{
public:
	struct Call
	{
		std::string name;
		float value = 0.0f;
	};

	std::vector<Call> calls;

	const TypeInfo& getTypeInfo() const override { return render::IRenderView::getClassTypeInfo(); }

	void close() override {}
	bool reset(const render::RenderViewDefaultDesc&) override { return true; }
	void resize(int32_t, int32_t) override {}
	int32_t getWidth() const override { return 64; }
	int32_t getHeight() const override { return 64; }
	bool isActive() const override { return true; }
	bool isFullScreen() const override { return false; }
	void setViewport(const render::Viewport&) override {}
	render::Viewport getViewport() const override { return render::Viewport(); }
	bool begin(render::RenderTargetSet*, int32_t, bool) override { calls.push_back({ "begin", 0.0f }); return true; }
	bool begin() override { calls.push_back({ "begin", 0.0f }); return true; }
	//! The red channel names the block that cleared.
	void clear(uint32_t, const render::Color4f* color, float, int32_t) override { calls.push_back({ "clear", color ? color->red : -1.0f }); }
	void setVertexBuffer(render::VertexBuffer*) override {}
	void setIndexBuffer(render::IndexBuffer*) override {}
	void setProgram(render::IProgram*) override {}
	void draw(const render::Primitives&) override { calls.push_back({ "draw", 0.0f }); }
	void end() override { calls.push_back({ "end", 0.0f }); }
	void present() override {}
	void pushMarker(const char*) override {}
	void popMarker() override {}

	std::vector<float> clears() const
	{
		std::vector<float> values;
		for (const Call& call : calls)
		{
			if (call.name == "clear")
				values.push_back(call.value);
		}
		return values;
	}
};

//! A texture that has only a size.
class FakeTexture : public render::ISimpleTexture
{
public:
	FakeTexture(int32_t width, int32_t height) : m_width(width), m_height(height) {}

	const TypeInfo& getTypeInfo() const override { return render::ISimpleTexture::getClassTypeInfo(); }

	void destroy() override {}
	int32_t getWidth() const override { return m_width; }
	int32_t getHeight() const override { return m_height; }
	int32_t getDepth() const override { return 1; }
	bool lock(int32_t, render::Lock&) override { return false; }
	void unlock(int32_t) override {}

private:
	int32_t m_width;
	int32_t m_height;
};

}
