#pragma once

#include <algorithm>
#include <vector>
#include <gtest/gtest.h>
#include "Common/RenderFakes.h"
#include "Mesh/MeshFixture.h"
#include "Render/Resource/SystemMeshFactory.h"
#include "Resource/ResourceManager.h"

namespace korvane::mesh::test
{

/*! Meshes made straight from their resources over system-memory buffers, with a shader whose
 * technique "Test" draws through a program that does nothing; the frame's blocks are rendered
 * into a view that records the primitives of every draw. Needs no device.
 */
class RecordingMeshFixture : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_shaderFactory = new TestShaderFactory();
		m_resourceManager = new resource::ResourceManager();
		m_resourceManager->addFactory(m_shaderFactory);
		m_shaderGuid.create();
		Ref<render::Shader> shader = new render::Shader();
		shader->addTechnique(render::getParameterHandle(L"Test")).combinations.push_back({ 0, new korvane::test::NullProgram() });
		m_shaderFactory->m_shaders[m_shaderGuid] = shader;
		m_meshFactory = new render::SystemMeshFactory();
		m_worldContext = new world::WorldContext(nullptr, new world::WorldEntityRenderers());
		m_worldRenderView = new world::WorldRenderView();
		m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
	}

	void TearDown() override
	{
		m_resourceManager->removeAllFactories();
	}

	render::RenderContext* renderContext() const { return m_worldContext->getRenderContext(); }

	//! The primitives of every block queued since the last call, as drawn; the queues are emptied.
	std::vector<render::Primitives> recordDraws()
	{
		korvane::test::RecordingRenderView view;
		renderContext()->render(&view, render::RqOpaque | render::RqAlphaBlend | render::RqOverlay);
		renderContext()->flush();
		return view.draws;
	}

	//! The first index of every draw since the last call, ascending.
	std::vector<int32_t> drawnOffsets()
	{
		std::vector<int32_t> offsets;
		for (const render::Primitives& primitives : recordDraws())
			offsets.push_back(primitives.offset);
		std::sort(offsets.begin(), offsets.end());
		return offsets;
	}

	Ref<TestShaderFactory> m_shaderFactory;
	Ref<resource::ResourceManager> m_resourceManager;
	Ref<render::SystemMeshFactory> m_meshFactory;
	Ref<world::WorldContext> m_worldContext;
	Ref<world::WorldRenderView> m_worldRenderView;
	Guid m_shaderGuid;
};

}
