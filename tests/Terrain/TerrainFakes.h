/*
 * Records what is created and drawn so that a test can compare it afterwards. FakeRenderSystem
 * hands out buffers, textures and target sets and keeps a reference or a description of what it
 * was asked for, while its refuse flags make a creation call return null. FakeView logs the
 * frame's calls in order and FakeProgram keeps the parameter values set on it. Content validity
 * passes between them: beginning a target set on the view marks it valid, and unlocking a vertex
 * buffer does the same for the buffer. TestShaderFactory ties programs to shaders, which are then
 * found by the GUID that add returned.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/RenderFakes.h"
#include "Core/Guid.h"
#include "Core/RefArray.h"
#include "Render/IProgram.h"
#include "Render/IRenderSystem.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/SystemIndexBuffer.h"
#include "Render/Resource/SystemVertexBuffer.h"
#include "Resource/IResourceFactory.h"

// Stand-ins for the render system, its targets and programs, and a shader factory: they keep what
// the terrain asks of them, so the data it writes can be read back without a device.
namespace korvane::terrain::test
{

using korvane::test::FakeTexture;

//! A target set whose content turns valid when a view begins it, as the real view does.
class FakeTargetSet : public render::RenderTargetSet
{
public:
	FakeTargetSet(int32_t width, int32_t height) : m_width(width), m_height(height), m_texture(new FakeTexture(width, height)) {}

	const TypeInfo& getTypeInfo() const override { return render::RenderTargetSet::getClassTypeInfo(); }
	// Only counts the call: the texture stays held and the set stays usable, so a test can still
	// inspect it after its owner has destroyed it.
	void destroy() override { ++destroyed; }
	int32_t getWidth() const override { return m_width; }
	int32_t getHeight() const override { return m_height; }
	// There is a single colour texture, at index 0; any other index gives null.
	Ref<render::ITexture> getColorTexture(int32_t index) const override { return index == 0 ? Ref<render::ITexture>(m_texture.ptr()) : nullptr; }
	void swap(int32_t, int32_t) override {}
	bool read(int32_t, void*) const override { return false; }

	int destroyed = 0;

private:
	int32_t m_width;
	int32_t m_height;
	Ref<FakeTexture> m_texture;
};

//! A vertex buffer in system memory whose content turns valid when it is unlocked, as a device buffer's does.
class FakeVertexBuffer : public render::SystemVertexBuffer
{
public:
	explicit FakeVertexBuffer(uint32_t bufferSize) : SystemVertexBuffer(bufferSize) {}

	// Writing alone does not validate the buffer; the flag changes here, so code that locks and
	// never unlocks leaves the content invalid.
	void unlock() override { m_contentValid = true; }

	// Puts the buffer back in the invalid state, which lasts until the next unlock, so a test can
	// check that the content is written again.
	void loseContent() { m_contentValid = false; }
};

//! Buffers in system memory, fake textures that keep their texels, fake target sets; counts what it made.
class FakeRenderSystem : public render::IRenderSystem
{
public:
	const TypeInfo& getTypeInfo() const override { return render::IRenderSystem::getClassTypeInfo(); }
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

	Ref<render::VertexBuffer> createVertexBuffer(const render::VertexElements& elements, uint32_t bufferSize, bool dynamic) override
	{
		// The refusal comes before anything is recorded, so vertexLayouts, vertexDynamic and
		// vertexBuffers stay the same length and share an index.
		if (refuseVertexBuffers)
			return nullptr;
		vertexLayouts.push_back(elements);
		vertexDynamic.push_back(dynamic);
		Ref<FakeVertexBuffer> buffer = new FakeVertexBuffer(bufferSize);
		vertexBuffers.push_back(buffer);
		return buffer;
	}

	Ref<render::IndexBuffer> createIndexBuffer(render::IndexType indexType, uint32_t bufferSize, bool) override
	{
		if (refuseIndexBuffers)
			return nullptr;
		// The third argument, the dynamic flag, is dropped here, unlike for vertex buffers.
		Ref<render::SystemIndexBuffer> buffer = new render::SystemIndexBuffer(indexType, bufferSize);
		indexBuffers.push_back(buffer);
		return buffer;
	}

	Ref<render::ISimpleTexture> createSimpleTexture(const render::SimpleTextureCreateDesc& desc) override
	{
		// Recorded before the refusal check, so a refused request still shows up in textureDescs.
		textureDescs.push_back(desc);
		if (refuseTextures)
			return nullptr;
		const auto* bytes = static_cast<const uint8_t*>(desc.initialData[0].data);
		std::vector<uint8_t> texels;
		// Copies the first level only, as pitch times height bytes: a pitch of 64 and a height of
		// 16 give 1024 bytes. The source must therefore hold a full pitch for the last row too.
		// With null initial data the texture gets an empty texel vector.
		if (bytes)
			texels.assign(bytes, bytes + size_t(desc.initialData[0].pitch) * size_t(desc.height));
		return new FakeTexture(desc.width, desc.height, std::move(texels));
	}

	Ref<render::RenderTargetSet> createRenderTargetSet(const render::RenderTargetSetCreateDesc& desc) override
	{
		// As with textures, a refused request is recorded. After one refusal targetDescs is longer
		// than targets, and their indices no longer match.
		targetDescs.push_back(desc);
		if (refuseTargets)
			return nullptr;
		Ref<FakeTargetSet> set = new FakeTargetSet(desc.width, desc.height);
		targets.push_back(set);
		return set;
	}

	//! Sets made of a given width.
	int countTargets(int32_t width) const
	{
		// Counts sets ever made, including those since destroyed, because targets keeps its
		// references.
		int count = 0;
		for (const FakeTargetSet* set : targets)
			count += set->getWidth() == width ? 1 : 0;
		return count;
	}

	// A test may switch these flags at any point; they affect later calls and leave objects
	// already handed out alone.
	bool refuseVertexBuffers = false;
	bool refuseIndexBuffers = false;
	bool refuseTextures = false;
	bool refuseTargets = false;
	std::vector<render::VertexElements> vertexLayouts;
	std::vector<bool> vertexDynamic;
	RefArray<FakeVertexBuffer> vertexBuffers;
	RefArray<render::SystemIndexBuffer> indexBuffers;
	// These copies keep the caller's initialData pointers, not the bytes. Read texels from the
	// created texture, since the source memory may be gone by then.
	std::vector<render::SimpleTextureCreateDesc> textureDescs;
	std::vector<render::RenderTargetSetCreateDesc> targetDescs;
	RefArray<FakeTargetSet> targets;
};

//! Keeps the last value of each parameter it is given, by handle, and counts its textures.
class FakeProgram : public render::IProgram
{
public:
	const TypeInfo& getTypeInfo() const override { return render::IProgram::getClassTypeInfo(); }
	void destroy() override {}
	void setFloatParameter(int32_t handle, float value) override { floats[handle] = value; }
	void setFloatArrayParameter(int32_t, const float*, int32_t) override {}
	// A single vector is stored as an array of one, so it shares the map with
	// setVectorArrayParameter, and whichever call came last for a handle replaces the whole entry.
	void setVectorParameter(int32_t handle, const Vector4& value) override { vectors[handle] = { value }; }
	void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length) override { vectors[handle] = std::vector<Vector4>(values, values + length); }
	void setMatrixParameter(int32_t handle, const Matrix44& value) override { matrices[handle] = value; }
	void setMatrixArrayParameter(int32_t, const Matrix44*, int32_t) override {}
	void setTextureParameter(int32_t handle, render::ITexture* texture) override { textures[handle] = texture; }
	void setStencilReference(uint32_t) override {}

	std::map<int32_t, float> floats;
	std::map<int32_t, std::vector<Vector4>> vectors;
	std::map<int32_t, Matrix44> matrices;
	// Plain pointers that hold no reference: the texture must be kept alive elsewhere if a test
	// wants to look inside it. Comparing addresses needs no such care.
	std::map<int32_t, render::ITexture*> textures;
};

//! A view that notes begins of target sets (and marks them valid), clears and draws.
class FakeView : public korvane::test::NullRenderView
{
public:
	bool begin(render::RenderTargetSet* set, int32_t, bool) override
	{
		// The set must not be null. Validity is granted at begin, before anything is drawn, and
		// the clear mask passed to begin is not logged.
		set->setContentValid(true);
		calls.push_back("begin");
		return true;
	}

	// The mask goes into the text as a decimal number, so a mask of 3 is logged as "clear 3".
	void clear(uint32_t mask, const render::Color4f*, float, int32_t) override { calls.push_back("clear " + std::to_string(mask)); }

	void setProgram(render::IProgram* program) override { programs.push_back(program); }

	void setIndexBuffer(render::IndexBuffer* indexBuffer) override { indexBuffers.push_back(indexBuffer); }

	void setVertexBuffer(render::VertexBuffer* vertexBuffer) override { vertexBuffers.push_back(vertexBuffer); }

	void draw(const render::Primitives& primitives) override
	{
		calls.push_back("draw");
		// Grows together with the "draw" entries in calls, so draws[i] belongs to the i-th "draw".
		draws.push_back(primitives);
	}

	void end() override { calls.push_back("end"); }

	std::vector<std::string> calls;
	std::vector<render::Primitives> draws;
	// One entry for each set call, not for each draw. Two draws that share a program may leave one
	// entry, so these indices need not match those of draws. The pointers hold no reference.
	std::vector<render::IProgram*> programs;
	std::vector<render::IndexBuffer*> indexBuffers;
	std::vector<render::VertexBuffer*> vertexBuffers;
};

//! Serves shaders made by the test under GUIDs of its choice, as the shader factory would.
class TestShaderFactory : public resource::IResourceFactory
{
public:
	const TypeInfo& getTypeInfo() const override { return resource::IResourceFactory::getClassTypeInfo(); }
	TypeSet getResourceTypes() const override { return { &render::Shader::getClassTypeInfo() }; }
	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		// Requests for the same GUID get the same shader object, and an unknown GUID gives null.
		// The requested type is not checked.
		auto it = shaders.find(guid);
		return it != shaders.end() ? Ref<Object>(it->second) : nullptr;
	}

	//! A shader under a new GUID whose techniques each draw with the program (a new fake when null).
	Guid add(const std::vector<std::wstring>& techniques, render::IProgram* program = nullptr)
	{
		// One program serves all the techniques of the shader, so their parameters land in the
		// same maps. The fake made for a null argument is not returned; pass your own program to
		// read its values back.
		Ref<render::IProgram> used = program ? Ref<render::IProgram>(program) : Ref<render::IProgram>(new FakeProgram());
		Ref<render::Shader> shader = new render::Shader();
		for (const std::wstring& technique : techniques)
			shader->addTechnique(render::getParameterHandle(technique)).combinations.push_back({ 0, used });
		Guid guid;
		guid.create();
		// The map's reference keeps the shader alive for as long as the factory lives.
		shaders[guid] = shader;
		return guid;
	}

	std::map<Guid, Ref<render::Shader>> shaders;
};

}
