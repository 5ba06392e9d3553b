#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Render/ICubeTexture.h"
#include "Render/IProgram.h"
#include "Render/IProgramCompiler.h"
#include "Render/IRenderSystem.h"
#include "Render/IRenderView.h"
#include "Render/ISimpleTexture.h"
#include "Render/IVolumeTexture.h"
#include "Render/IndexBuffer.h"
#include "Render/RenderTargetSet.h"
#include "Render/VertexBuffer.h"

// The null render backend every test without a device uses: a render system, a view, a program,
// buffers, textures and target sets that draw nothing. Tests that note what reaches the backend
// derive from these and override what they note.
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

//! A view that notes what blocks ask of it: each call by name, and the primitives of every draw.
class RecordingRenderView : public NullRenderView
{
public:
	struct Call
	{
		std::string name;
		//! The red channel of a clear, which tells which block cleared.
		float value = 0.0f;
	};

	bool begin(render::RenderTargetSet*, int32_t, bool) override
	{
		calls.push_back({ "begin", 0.0f });
		return true;
	}

	bool begin() override
	{
		calls.push_back({ "begin", 0.0f });
		return true;
	}

	void clear(uint32_t, const render::Color4f* color, float, int32_t) override { calls.push_back({ "clear", color ? color->red : -1.0f }); }

	void draw(const render::Primitives& primitives) override
	{
		calls.push_back({ "draw", 0.0f });
		draws.push_back(primitives);
	}

	void end() override { calls.push_back({ "end", 0.0f }); }

	//! The red channel of every clear, in order.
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

	std::vector<Call> calls;
	std::vector<render::Primitives> draws;
};

//! A program that takes every parameter and keeps none; recording programs override what they note.
class NullProgram : public render::IProgram
{
public:
	void destroy() override {}
	void setFloatParameter(int32_t, float) override {}
	void setFloatArrayParameter(int32_t, const float*, int32_t) override {}
	void setVectorParameter(int32_t, const Vector4&) override {}
	void setVectorArrayParameter(int32_t, const Vector4*, int32_t) override {}
	void setMatrixParameter(int32_t, const Matrix44&) override {}
	void setMatrixArrayParameter(int32_t, const Matrix44*, int32_t) override {}
	void setTextureParameter(int32_t, render::ITexture*) override {}
	void setStencilReference(uint32_t) override {}
};

//! A texture that has a size and, when made from data, keeps the texels; counts its destroys.
class FakeTexture : public render::ISimpleTexture
{
public:
	FakeTexture(int32_t width = 1, int32_t height = 1, std::vector<uint8_t> texels = {})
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

/*! A vertex buffer in memory that a test can read. Its content turns valid at unlock, as a device
 * buffer's does; loseContent stands for a lost device. Counts its locks and unlocks, and refuses
 * locks on request.
 */
class FakeVertexBuffer : public render::VertexBuffer
{
public:
	explicit FakeVertexBuffer(uint32_t bufferSize, bool dynamic = false) : VertexBuffer(bufferSize), dynamic(dynamic), data(bufferSize, 0) {}

	void destroy() override { ++destroyed; }
	void* lock(uint32_t, uint32_t) override { return nullptr; }

	void* lock() override
	{
		if (refuseLocks)
			return nullptr;
		++locks;
		return data.data();
	}

	void unlock() override
	{
		++unlocks;
		m_contentValid = true;
	}

	void loseContent() { m_contentValid = false; }

	bool dynamic;
	std::vector<uint8_t> data;
	bool refuseLocks = false;
	int locks = 0;
	int unlocks = 0;
	int destroyed = 0;
};

//! An index buffer in memory that a test can read.
class FakeIndexBuffer : public render::IndexBuffer
{
public:
	FakeIndexBuffer(render::IndexType indexType, uint32_t bufferSize) : IndexBuffer(indexType, bufferSize), data(bufferSize, 0) {}

	void destroy() override {}
	void* lock() override { return data.data(); }
	void unlock() override {}

	std::vector<uint8_t> data;
};

//! A set with one colour texture of its size; counts its destroys and refuses to be begun on request.
class FakeTargetSet : public render::RenderTargetSet
{
public:
	FakeTargetSet(std::string name, int32_t width, int32_t height)
		: name(std::move(name)), m_width(width), m_height(height), m_texture(new FakeTexture(width, height))
	{
	}

	void destroy() override { ++destroyed; }
	int32_t getWidth() const override { return m_width; }
	int32_t getHeight() const override { return m_height; }
	Ref<render::ITexture> getColorTexture(int32_t index) const override { return index == 0 ? Ref<render::ITexture>(m_texture.ptr()) : nullptr; }
	void swap(int32_t, int32_t) override {}
	bool read(int32_t, void*) const override { return false; }

	FakeTexture* texture() const { return m_texture; }

	std::string name;
	int destroyed = 0;
	bool refuseBegin = false;

private:
	int32_t m_width;
	int32_t m_height;
	Ref<FakeTexture> m_texture;
};

/*! A render system without a device: buffers, simple textures and target sets (named after their
 * size) live in memory and are kept for the test to look at; views, cube and volume textures,
 * programs and compilers are never made. Each kind can be refused.
 */
class NullRenderSystem : public render::IRenderSystem
{
public:
	bool create(const render::RenderSystemCreateDesc&) override { return true; }
	void destroy() override {}
	int32_t getDisplayModeCount() const override { return 0; }
	render::DisplayMode getDisplayMode(int32_t) const override { return {}; }
	render::DisplayMode getCurrentDisplayMode() const override { return {}; }
	bool handleMessages() override { return true; }
	Ref<render::IRenderView> createRenderView(const render::RenderViewEmbeddedDesc&) override { return nullptr; }
	Ref<render::IRenderView> createRenderView(const render::RenderViewDefaultDesc&) override { return nullptr; }
	Ref<render::ICubeTexture> createCubeTexture(const render::CubeTextureCreateDesc&) override { return nullptr; }
	Ref<render::IVolumeTexture> createVolumeTexture(const render::VolumeTextureCreateDesc&) override { return nullptr; }
	Ref<render::IProgram> createProgram(const render::ProgramResource*) override { return nullptr; }
	Ref<render::IProgramCompiler> createProgramCompiler() const override { return nullptr; }

	Ref<render::VertexBuffer> createVertexBuffer(const render::VertexElements& vertexElements, uint32_t bufferSize, bool dynamic) override
	{
		layouts.push_back(vertexElements);
		if (refuseBuffers)
			return nullptr;
		Ref<FakeVertexBuffer> buffer = new FakeVertexBuffer(bufferSize, dynamic);
		vertexBuffers.push_back(buffer);
		return buffer;
	}

	Ref<render::IndexBuffer> createIndexBuffer(render::IndexType indexType, uint32_t bufferSize, bool) override
	{
		if (refuseBuffers)
			return nullptr;
		Ref<FakeIndexBuffer> buffer = new FakeIndexBuffer(indexType, bufferSize);
		indexBuffers.push_back(buffer);
		return buffer;
	}

	Ref<render::ISimpleTexture> createSimpleTexture(const render::SimpleTextureCreateDesc& desc) override
	{
		if (refuseTextures)
			return nullptr;
		const auto* bytes = static_cast<const uint8_t*>(desc.initialData[0].data);
		std::vector<uint8_t> texels;
		if (bytes)
			texels.assign(bytes, bytes + size_t(desc.initialData[0].pitch) * size_t(desc.height));
		Ref<FakeTexture> texture = new FakeTexture(desc.width, desc.height, std::move(texels));
		textures.push_back(texture);
		textureDescs.push_back(desc);
		return texture;
	}

	Ref<render::RenderTargetSet> createRenderTargetSet(const render::RenderTargetSetCreateDesc& desc) override
	{
		targetDescs.push_back(desc);
		if ((refuseAfter >= 0 && int32_t(targets.size()) >= refuseAfter) || (refuse && refuse(desc)) || desc.width <= 0 || desc.height <= 0)
			return nullptr;
		Ref<FakeTargetSet> set = new FakeTargetSet(std::to_string(desc.width) + "x" + std::to_string(desc.height), desc.width, desc.height);
		targets.push_back(set);
		return set;
	}

	//! Vertex and index buffers are refused.
	bool refuseBuffers = false;
	//! When not negative, sets are refused once this many were made.
	int32_t refuseAfter = -1;
	//! Sets for which this answers true are refused.
	std::function<bool(const render::RenderTargetSetCreateDesc&)> refuse;
	bool refuseTextures = false;

	//! The layout of every vertex buffer asked for, made or refused.
	std::vector<render::VertexElements> layouts;
	RefArray<FakeVertexBuffer> vertexBuffers;
	RefArray<FakeIndexBuffer> indexBuffers;
	std::vector<render::RenderTargetSetCreateDesc> targetDescs;
	RefArray<FakeTargetSet> targets;
	std::vector<render::SimpleTextureCreateDesc> textureDescs;
	RefArray<FakeTexture> textures;
};

}
