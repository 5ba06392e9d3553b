#pragma once

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Core/Guid.h"
#include "Core/Math/Matrix44.h"
#include "Core/Math/Vector4.h"
#include "Core/RefArray.h"
#include "Common/RenderFakes.h"
#include "Render/IProgram.h"
#include "Render/IRenderSystem.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "Resource/IResourceFactory.h"
#include "Resource/ResourceManager.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessSettings.h"

// Stand-ins for the render system, views, targets and programs: they record what the chain asks
// of them, so that the order and values of its calls can be checked without a device.
namespace korvane::world::test
{

//! One line per call reaching a fake, shared by every fake of a test.
using Journal = std::vector<std::string>;

using korvane::test::FakeTargetSet;
using korvane::test::FakeTexture;
using korvane::test::FakeVertexBuffer;
using korvane::test::NullRenderSystem;

//! Keeps the begun targets as a stack and notes begins, ends, clears and draws.
class FakeView : public korvane::test::NullRenderView
{
public:
	explicit FakeView(Journal* journal) : m_journal(journal) {}

	bool begin(render::RenderTargetSet* set, int32_t, bool keepDepthStencil) override
	{
		keeps.push_back(keepDepthStencil);
		auto* fake = dynamic_cast<FakeTargetSet*>(set);
		if (!fake || fake->refuseBegin)
		{
			m_journal->push_back("refused " + (fake ? fake->name : std::string("?")));
			return false;
		}
		m_journal->push_back("begin " + fake->name);
		stack.push_back(fake->name);
		return true;
	}

	bool begin() override
	{
		stack.push_back("frame");
		return true;
	}

	void clear(uint32_t mask, const render::Color4f* color, float depth, int32_t stencil) override
	{
		m_journal->push_back("clear " + std::to_string(mask) + " " + std::to_string(color ? color->red : -1.0f) + " " + std::to_string(depth) + " " + std::to_string(stencil));
	}

	void draw(const render::Primitives&) override { m_journal->push_back("draw into " + (stack.empty() ? std::string("nothing") : stack.back())); }

	void end() override
	{
		m_journal->push_back("end " + (stack.empty() ? std::string("nothing") : stack.back()));
		if (!stack.empty())
			stack.pop_back();
	}

	std::vector<std::string> stack;
	//! keepDepthStencil of every begin of a set.
	std::vector<bool> keeps;

private:
	Journal* m_journal;
};

//! Keeps every value it is given, by handle; notes the order of the float parameters.
class RecordingProgram : public korvane::test::NullProgram
{
public:
	explicit RecordingProgram(Journal* journal) : m_journal(journal) {}

	void setFloatParameter(int32_t handle, float value) override
	{
		floats[handle] = value;
		m_journal->push_back("float " + std::to_string(handle) + " " + std::to_string(value));
	}

	void setVectorParameter(int32_t handle, const Vector4& value) override { vectors[handle] = { value }; }
	void setVectorArrayParameter(int32_t handle, const Vector4* values, int32_t length) override { vectors[handle] = std::vector<Vector4>(values, values + length); }
	void setMatrixParameter(int32_t handle, const Matrix44& value) override { matrices[handle] = value; }
	void setTextureParameter(int32_t handle, render::ITexture* texture) override { textures[handle] = texture; }

	float getFloat(const wchar_t* name) const { return floats.at(render::getParameterHandle(name)); }
	const std::vector<Vector4>& getVectors(const wchar_t* name) const { return vectors.at(render::getParameterHandle(name)); }
	Vector4 getVector(const wchar_t* name) const { return getVectors(name).at(0); }
	render::ITexture* getTexture(const wchar_t* name) const { return textures.at(render::getParameterHandle(name)); }

	std::map<int32_t, float> floats;
	std::map<int32_t, std::vector<Vector4>> vectors;
	std::map<int32_t, Matrix44> matrices;
	std::map<int32_t, render::ITexture*> textures;

private:
	Journal* m_journal;
};

template <typename T>
RefArray<T> refArray(const std::vector<Ref<T>>& items)
{
	RefArray<T> array;
	for (const Ref<T>& item : items)
		array.push_back(item);
	return array;
}

//! A shader whose "Default" technique has the one program.
inline Ref<render::Shader> makeShader(render::IProgram* program)
{
	Ref<render::Shader> shader = new render::Shader();
	const int32_t technique = render::getParameterHandle(L"Default");
	shader->addTechnique(technique).combinations.push_back({ 0, program });
	shader->setTechnique(technique);
	return shader;
}

//! Serves shaders made in the test under GUIDs of its own; an unknown GUID gives nothing.
class FakeShaderFactory : public resource::IResourceFactory
{
public:
	const TypeInfo& getTypeInfo() const override { return resource::IResourceFactory::getClassTypeInfo(); }

	TypeSet getResourceTypes() const override { return { &render::Shader::getClassTypeInfo() }; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = shaders.find(guid.format());
		return it != shaders.end() ? Ref<Object>(it->second.ptr()) : nullptr;
	}

	Guid add(render::Shader* shader)
	{
		Guid guid;
		guid.create();
		shaders[guid.format()] = shader;
		return guid;
	}

	std::map<std::wstring, Ref<render::Shader>> shaders;
};

/*! Post-processes over the fakes: one recording program behind one shader, served by the fake
 * factory through a real resource manager, all noting into one journal.
 */
class FakeChainTest : public testing::Test
{
protected:
	void SetUp() override
	{
		m_system = new NullRenderSystem();
		m_view = new FakeView(&m_journal);
		m_program = new RecordingProgram(&m_journal);
		m_shaders = new FakeShaderFactory();
		m_resourceManager = new resource::ResourceManager();
		m_resourceManager->addFactory(m_shaders);
		m_shaderGuid = m_shaders->add(makeShader(m_program));
	}

	void TearDown() override
	{
		m_resourceManager->removeAllFactories();
	}

	Ref<PostProcess> create(const std::vector<Ref<PostProcessDefine>>& definitions, const std::vector<Ref<PostProcessStep>>& steps, uint32_t width = 64, uint32_t height = 64)
	{
		Ref<PostProcessSettings> settings = new PostProcessSettings(refArray(definitions), refArray(steps), false);
		Ref<PostProcess> postProcess = new PostProcess();
		EXPECT_TRUE(postProcess->create(settings, m_resourceManager, m_system, width, height));
		return postProcess;
	}

	Journal m_journal;
	Ref<NullRenderSystem> m_system;
	Ref<FakeView> m_view;
	Ref<RecordingProgram> m_program;
	Ref<FakeShaderFactory> m_shaders;
	Ref<resource::ResourceManager> m_resourceManager;
	Guid m_shaderGuid;
};

}
