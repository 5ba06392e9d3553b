#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/RenderFakes.h"
#include "Common/TestDatabase.h"
#include "Render/Context/RenderContext.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/ParameterHandle.h"
#include "Render/Program/ProgramTestGraphs.h"
#include "Render/Resource/ShaderFactory.h"
#include "Render/Resource/ShaderResource.h"
#include "Spray/EffectEntityFactory.h"
#include "Spray/EffectEntityRenderer.h"
#include "Spray/EffectFactory.h"
#include "World/Entity/EntityBuilder.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"

namespace korvane::spray::test
{

/*! The point renderer's vertices drawn as quads: the position moved by "View", the corner scaled
 * by the size added in view space, then "Projection"; the colour times the opacity, added to the
 * target (one, one).
 */
inline Ref<render::ShaderGraph> additiveParticleGraph()
{
	using render::test::NodeSpec;
	using render::test::uniformNode;
	const std::vector<NodeSpec> nodes = {
		{ "VertexInput", "<name>Position</name><usage>DuPosition</usage><type>DtFloat4</type>" },
		{ "Swizzle", "<swizzle>xyz1</swizzle>" },
		uniformNode("View", "PtMatrix"),
		{ "Transform", "" },
		{ "VertexInput", "<name>Corner</name><usage>DuCustom</usage><type>DtFloat4</type><index>1</index>" },
		{ "Swizzle", "<swizzle>xy00</swizzle>" },
		{ "Swizzle", "<swizzle>wwww</swizzle>" },
		{ "Mul", "" },
		{ "Add", "" },
		uniformNode("Projection", "PtMatrix"),
		{ "Transform", "" },
		{ "VertexOutput", "" },
		{ "VertexInput", "<name>Color</name><usage>DuCustom</usage><type>DtFloat4</type><index>2</index>" },
		{ "Swizzle", "<swizzle>xyz1</swizzle>" },
		{ "Swizzle", "<swizzle>zzz1</swizzle>" },
		{ "Mul", "" },
		{ "Interpolator", "" },
		{ "PixelOutput", "<cullMode>CmNever</cullMode><blendEnable>true</blendEnable><blendSource>BfOne</blendSource>"
						 "<blendDestination>BfOne</blendDestination><depthEnable>false</depthEnable><depthWriteEnable>false</depthWriteEnable>" },
	};
	return render::test::makeGraph(nodes,
		{ { 0, "Output", 1, "Input" }, { 1, "Output", 3, "Input" }, { 2, "Output", 3, "Transform" }, { 4, "Output", 5, "Input" },
			{ 4, "Output", 6, "Input" }, { 5, "Output", 7, "Input1" }, { 6, "Output", 7, "Input2" }, { 3, "Output", 8, "Input1" },
			{ 7, "Output", 8, "Input2" }, { 8, "Output", 10, "Input" }, { 9, "Output", 10, "Transform" }, { 10, "Output", 11, "Input" },
			{ 12, "Output", 13, "Input" }, { 4, "Output", 14, "Input" }, { 13, "Output", 15, "Input1" }, { 14, "Output", 15, "Input2" },
			{ 15, "Output", 16, "Input" }, { 16, "Output", 17, "Input" } });
}

//! Perspective for row vectors: 90° both ways, depth 0 to 1 between near 0.1 and far 100.
inline Matrix44 perspective()
{
	const float n = 0.1f;
	const float f = 100.0f;
	return Matrix44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, f / (f - n), 1, 0, 0, -n * f / (f - n), 0);
}

//! A view without a device that notes the primitives drawn and the vertex buffers set.
class RecordingView : public korvane::test::NullRenderView
{
public:
	void setVertexBuffer(render::VertexBuffer* buffer) override { vertexBuffers.push_back(buffer); }
	void draw(const render::Primitives& primitives) override { draws.push_back(primitives); }

	std::vector<render::VertexBuffer*> vertexBuffers;
	std::vector<render::Primitives> draws;
};

/*! A real render system, a compact database with the shader and effect factories, an entity
 * builder with the effect entity factory, and a world context with the effect entity renderer
 * whose view looks down +z from the origin.
 */
class SprayRenderFixture : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_assets.valid());
		forceLinkType(render::ProgramCompilerWin32::getClassTypeInfo());
		m_assets.resourceManager->addFactory(new render::ShaderFactory(m_assets.database, m_renderSystem));
		m_assets.resourceManager->addFactory(new EffectFactory(m_assets.database));

		m_builder = new world::EntityBuilder();
		m_builder->addFactory(new EffectEntityFactory(m_assets.resourceManager));

		m_effectRenderer = new EffectEntityRenderer(m_renderSystem);
		m_entityRenderers = new world::WorldEntityRenderers();
		m_entityRenderers->add(m_effectRenderer);
		m_worldContext = new world::WorldContext(nullptr, m_entityRenderers);

		m_worldRenderView = new world::WorldRenderView();
		Frustum everything;
		everything.planeCount = 0;
		m_worldRenderView->setCullFrustum(everything);
		m_worldRenderView->setViewSize(64.0f, 64.0f);
		m_worldRenderView->setView(Matrix44::identity());
		m_worldRenderView->setProjection(perspective());
		m_worldRenderView->setTechnique(render::getParameterHandle(L"Default"));
	}

	void TearDown() override
	{
		m_worldContext = nullptr;
		m_entityRenderers = nullptr;
		m_effectRenderer = nullptr;
		m_worldRenderView = nullptr;
		m_builder = nullptr;
		m_assets.close();
		RenderFixture::TearDown();
	}

	//! The additive particle shader as a shader asset whose "Default" technique is the graph.
	Guid storeParticleShader()
	{
		Ref<render::ShaderResource> resource = new render::ShaderResource();
		resource->techniques().push_back({ L"Default", 0, { { 0, additiveParticleGraph() } } });
		return m_assets.store(L"Shaders/Particle", resource);
	}

	//! Renders every queue of the context into a new 64 × 64 target cleared to the colour; B, G, R, A.
	std::vector<uint8_t> drawContext(render::RenderContext* renderContext, const render::Color4f& background)
	{
		Ref<render::RenderTargetSet> set = createTargetSet(64, 64, render::TfR8G8B8A8);
		EXPECT_TRUE(set);
		if (!set)
			return {};
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(set, 0, false));
		m_view->clear(render::ClearColor, &background, 1.0f, 0);
		renderContext->render(m_view, render::RqOpaque | render::RqAlphaBlend | render::RqOverlay);
		m_view->end();
		m_view->end();
		m_view->present();
		std::vector<uint8_t> pixels = readTarget(set);
		set->destroy();
		return pixels;
	}

	//! The red byte of pixel (x, y), row 0 at the top.
	static int red(const std::vector<uint8_t>& pixels, int x, int y) { return pixels[size_t(y * 64 + x) * 4 + 2]; }

	korvane::test::TestDatabase m_assets{ "spray.compact" };
	Ref<world::EntityBuilder> m_builder;
	Ref<EffectEntityRenderer> m_effectRenderer;
	Ref<world::WorldEntityRenderers> m_entityRenderers;
	Ref<world::WorldContext> m_worldContext;
	Ref<world::WorldRenderView> m_worldRenderView;
};

}
