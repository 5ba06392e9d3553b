#pragma once

#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/TestDatabase.h"
#include "Mesh/Instance/InstanceMeshEntityRenderer.h"
#include "Mesh/MeshAssets.h"
#include "Mesh/MeshEntityData.h"
#include "Mesh/MeshEntityFactory.h"
#include "Mesh/MeshEntityRenderer.h"
#include "Mesh/MeshFactory.h"
#include "Mesh/MeshStreamWriter.h"
#include "Render/Context/RenderContext.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Resource/IResourceFactory.h"
#include "World/Entity/EntityBuilder.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"

namespace korvane::mesh::test
{

//! Serves shaders made by the test under GUIDs of its choice, as the shader factory would.
class TestShaderFactory : public resource::IResourceFactory
{
public:
	TypeSet getResourceTypes() const override { return { &render::Shader::getClassTypeInfo() }; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid& guid) const override
	{
		auto it = m_shaders.find(guid);
		return it != m_shaders.end() ? Ref<Object>(it->second) : nullptr;
	}

	std::map<Guid, Ref<render::Shader>> m_shaders;
};

//! A uniform of a test program: its name, first register and register count.
struct TestUniform
{
	const wchar_t* name;
	uint16_t reg;
	uint16_t count;
};

/*! A real render system (OpenGL underneath), a compact database in a temporary folder, its resource
 * manager with the mesh factory and the test shader factory, and a world context with the mesh
 * entity renderers.
 */
class MeshFixture : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_assets.valid());

		m_shaderFactory = new TestShaderFactory();
		m_assets.resourceManager->addFactory(new MeshFactory(m_assets.database, m_renderSystem));
		m_assets.resourceManager->addFactory(m_shaderFactory);

		m_entityRenderers = new world::WorldEntityRenderers();
		m_entityRenderers->add(new MeshEntityRenderer());
		m_entityRenderers->add(new InstanceMeshEntityRenderer());
		m_worldContext = new world::WorldContext(nullptr, m_entityRenderers);

		m_worldRenderView = new world::WorldRenderView();
		Frustum everything;
		everything.planeCount = 0;
		m_worldRenderView->setCullFrustum(everything);
		m_worldRenderView->setViewSize(64.0f, 64.0f);
	}

	void TearDown() override
	{
		m_worldContext = nullptr;
		m_entityRenderers = nullptr;
		m_worldRenderView = nullptr;
		m_assets.close();
		m_shaderFactory = nullptr;
		RenderFixture::TearDown();
	}

	/*! A shader under a new GUID whose technique `technique` draws with one program: the vertex
	 * source with its uniforms, and a pixel shader of one colour.
	 */
	Guid addShader(const std::wstring& technique, const char* vertexSource, const std::vector<TestUniform>& uniforms,
		const float color[4] = nullptr)
	{
		Ref<render::ProgramResourceDx9> resource = new render::ProgramResourceDx9();
		resource->vertexShader = render::test::compileShader(vertexSource, "vs_3_0");
		resource->pixelShader = render::test::compileShader(ColorPixelShader, "ps_3_0");
		resource->vertexShaderHash = ++m_shaderHash;
		resource->pixelShaderHash = 1000;
		uint16_t offset = 0;
		for (const TestUniform& uniform : uniforms)
		{
			resource->vertexScalars.push_back({ uniform.reg, uniform.count, offset, uint16_t(uniform.count * 4) });
			resource->scalarParameterMap[uniform.name] = offset;
			offset += uniform.count * 4;
		}
		resource->pixelScalars.push_back({ 0, 1, offset, 4 });
		resource->scalarParameterMap[L"Color"] = offset;
		resource->scalarParameterDataSize = offset + 4;
		resource->state.setRenderState(D3DRS_ZENABLE, 0);
		resource->state.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
		Ref<render::IProgram> program = m_renderSystem->createProgram(resource);
		EXPECT_TRUE(program);
		const float white[4] = { 1.0f, 1.0f, 1.0f, 1.0f };
		const float* c = color ? color : white;
		program->setVectorParameter(render::getParameterHandle(L"Color"), Vector4(c[0], c[1], c[2], c[3]));

		Ref<render::Shader> shader = new render::Shader();
		shader->addTechnique(render::getParameterHandle(technique)).combinations.push_back({ 0, program });
		Guid guid;
		guid.create();
		m_shaderFactory->m_shaders[guid] = shader;
		return guid;
	}

	//! The entity a mesh entity description of that mesh builds through the mesh entity factory.
	Ref<world::Entity> buildEntity(const Guid& mesh, const Transform& transform = Transform::identity())
	{
		Ref<MeshEntityData> data = new MeshEntityData();
		data->setName(L"Thing");
		data->setTransform(transform);
		data->setMesh(mesh);
		Ref<world::EntityBuilder> builder = new world::EntityBuilder();
		builder->addFactory(new MeshEntityFactory(m_assets.resourceManager));
		builder->begin(nullptr);
		Ref<world::Entity> entity = builder->create(data);
		builder->end();
		return entity;
	}

	//! Renders every queue of the context into a new 64 × 64 target cleared to black and reads it.
	std::vector<uint8_t> drawContext(render::RenderContext* renderContext)
	{
		Ref<render::RenderTargetSet> set = createTargetSet(64, 64, render::TfR8G8B8A8);
		EXPECT_TRUE(set);
		if (!set)
			return {};
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(set, 0, false));
		const render::Color4f black;
		m_view->clear(render::ClearColor, &black, 1.0f, 0);
		renderContext->render(m_view, render::RqOpaque | render::RqAlphaBlend | render::RqOverlay);
		m_view->end();
		m_view->end();
		m_view->present();
		return readTarget(set);
	}

	//! The red byte of pixel (x, y), row 0 at the top; targets read as B, G, R, A.
	static uint8_t red(const std::vector<uint8_t>& pixels, int x, int y) { return pixels[size_t(y * 64 + x) * 4 + 2]; }

	/*! The pixel column or row whose sample point lies at or just before a normalised device
	 * coordinate on the 64 × 64 target; Direct3D 9 samples a pixel at its upper-left corner, so the
	 * sample is up to 1/32 left of (or above) the coordinate.
	 */
	static int pixelX(float ndcX) { return int((ndcX + 1.0f) * 32.0f); }
	static int pixelY(float ndcY) { return int((1.0f - ndcY) * 32.0f); }

	static constexpr const char* ColorPixelShader = R"(
uniform float4 Color : register(c0);
float4 main() : COLOR0
{
	return Color;
}
)";

	korvane::test::TestDatabase m_assets{ "mesh.compact" };
	Ref<TestShaderFactory> m_shaderFactory;
	Ref<world::WorldEntityRenderers> m_entityRenderers;
	Ref<world::WorldContext> m_worldContext;
	Ref<world::WorldRenderView> m_worldRenderView;
	uint32_t m_shaderHash = 0;
};

//! The fixture with one shader whose technique "Test" draws with the plain world, view and projection.
class PlainShaderFixture : public MeshFixture
{
protected:
	void SetUp() override
	{
		MeshFixture::SetUp();
		if (HasFatalFailure())
			return;
		m_shader = addShader(L"Test", PlainVertexShader, { { L"World", 0, 4 }, { L"View", 4, 4 }, { L"Projection", 8, 4 } });
	}

	Guid m_shader;
};

}
