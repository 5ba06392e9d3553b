#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "../Dx9/RenderFixture.h"
#include "../Program/ProgramTestGraphs.h"
#include "../Resource/ContentDatabase.h"
#include "../Resource/MeshStream.h"
#include "../Resource/TextureStream.h"
#include "Core/Math/Matrix44.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/Dx9/Win32/ProgramCompilerWin32.h"
#include "Render/Resource/Mesh.h"
#include "Render/Resource/MeshReader.h"
#include "Render/Resource/RenderMeshFactory.h"
#include "Render/Resource/Shader.h"
#include "Render/Resource/ShaderFactory.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/Resource/TextureFactory.h"
#include "Render/Resource/TextureResource.h"
#include "Resource/ResourceManager.h"

namespace korvane::render::test
{
namespace
{

const std::string NoCulling = "<cullMode>CmNever</cullMode>";
const std::string Additive = "<blendEnable>true</blendEnable><blendSource>BfOne</blendSource><blendDestination>BfOne</blendDestination>";

//! The texture of TintTextureGuidText, point-sampled at the first texture coordinate, times "Tint".
Ref<ShaderGraph> tintGraph(const std::string& pixelOutput)
{
	return makeGraph({ PositionInput, { "VertexOutput", "" }, TexCoordInput, { "Interpolator", "" }, textureNode("{01234567-89AB-CDEF-0123-456789ABCDEF}"),
						 { "Sampler", "<minFilter>FtPoint</minFilter><magFilter>FtPoint</magFilter>" }, uniformNode("Tint", "PtVector"), { "Mul", "" },
						 { "PixelOutput", pixelOutput } },
		{ { 0, "Output", 1, "Input" }, { 2, "Output", 3, "Input" }, { 4, "Output", 5, "Texture" }, { 3, "Output", 5, "TexCoord" },
			{ 5, "Output", 7, "Input1" }, { 6, "Output", 7, "Input2" }, { 7, "Output", 8, "Input" } });
}

Ref<ShaderGraph> colourGraph(const std::string& colour)
{
	return passGraph({ { "Color", "<color>" + colour + "</color>" }, { "PixelOutput", NoCulling } }, { { 2, "Output", 3, "Input" } });
}

//! The position as a point, moved by "World", then "View", then "Projection"; drawn white.
Ref<ShaderGraph> placedGraph()
{
	return makeGraph({ PositionInput, { "Swizzle", "<swizzle>xyz1</swizzle>" }, uniformNode("World", "PtMatrix"), { "Transform", "" },
						 uniformNode("View", "PtMatrix"), { "Transform", "" }, uniformNode("Projection", "PtMatrix"), { "Transform", "" },
						 { "VertexOutput", "" }, { "Color", "<color>255, 255, 255, 255</color>" }, { "PixelOutput", NoCulling } },
		{ { 0, "Output", 1, "Input" }, { 1, "Output", 3, "Input" }, { 2, "Output", 3, "Transform" }, { 3, "Output", 5, "Input" },
			{ 4, "Output", 5, "Transform" }, { 5, "Output", 7, "Input" }, { 6, "Output", 7, "Transform" }, { 7, "Output", 8, "Input" },
			{ 9, "Output", 10, "Input" } });
}

struct QuadVertex
{
	float x, y, z;
	float u, v;
};

// Three quads as indexed parts: the whole target, its left half (sampling the texture's left
// column) and its bottom-right quarter.
MeshSpec quadsMesh()
{
	const QuadVertex vertices[12] = {
		{ -1, 1, 0.5f, 0, 0 }, { 1, 1, 0.5f, 1, 0 }, { -1, -1, 0.5f, 0, 1 }, { 1, -1, 0.5f, 1, 1 },
		{ -1, 1, 0.5f, 0, 0 }, { 0, 1, 0.5f, 0.5f, 0 }, { -1, -1, 0.5f, 0, 1 }, { 0, -1, 0.5f, 0.5f, 1 },
		{ 0, 0, 0.5f, 0, 0 }, { 1, 0, 0.5f, 1, 0 }, { 0, -1, 0.5f, 0, 1 }, { 1, -1, 0.5f, 1, 1 },
	};
	std::vector<uint16_t> indices;
	for (uint16_t quad = 0; quad < 3; ++quad)
		for (uint16_t corner : { 0, 1, 2, 2, 1, 3 })
			indices.push_back(uint16_t(quad * 4 + corner));
	MeshSpec spec;
	spec.elements = { VertexElement(DuPosition, DtFloat3, 0, 0), VertexElement(DuCustom, DtFloat2, 12, 0) };
	spec.vertices.assign(reinterpret_cast<const char*>(vertices), sizeof(vertices));
	spec.indices.assign(reinterpret_cast<const char*>(indices.data()), indices.size() * 2);
	spec.parts = { { L"Full", PtTriangles, true, 0, 2, 0, 4 }, { L"Left", PtTriangles, true, 6, 2, 4, 8 },
		{ L"Corner", PtTriangles, true, 12, 2, 8, 12 } };
	return spec;
}

// 2 × 2 texels, R, G, B, A each.
const std::string c_texels = std::string("\xCC\x66\x80\xFF"
										 "\x40\xFF\x00\xFF"
										 "\x00\x40\xFC\xFF"
										 "\xFE\x10\x00\xFF",
	16);

// Assets in a compact database, bound through a resource manager with the shader and texture
// factories, drawn through render contexts into a 64 × 64 target.
class RenderContextDrawTest : public RenderFixture
{
protected:
	ContentDatabase m_content;
	Ref<resource::ResourceManager> m_manager = new resource::ResourceManager();
	Ref<Mesh> m_mesh;
	Ref<RenderTargetSet> m_target;
	Ref<RenderContext> m_context = new RenderContext(64 * 1024);

	void SetUp() override
	{
		RenderFixture::SetUp();
		forceLinkType(ProgramCompilerWin32::getClassTypeInfo());
		ASSERT_TRUE(m_content.get());
		m_manager->addFactory(Ref<resource::IResourceFactory>(new ShaderFactory(m_content.get(), m_renderSystem)));
		m_manager->addFactory(Ref<resource::IResourceFactory>(new TextureFactory(m_content.get(), m_renderSystem, 0)));

		const Guid textureGuid(TintTextureGuidText);
		const std::string texture = textureStream(2, 2, 1, TfR8G8B8A8, false, true, c_texels);
		ASSERT_TRUE(m_content.add(Ref<TextureResource>(new TextureResource()), &texture, &textureGuid).isValid());

		const Guid meshGuid = m_content.add(nullptr, quadsMesh().bytes());
		Ref<db::Instance> instance = m_content.get()->getInstance(meshGuid);
		ASSERT_TRUE(instance);
		Ref<IStream> stream = instance->readData(L"Data");
		ASSERT_TRUE(stream);
		m_mesh = Ref<MeshReader>(new MeshReader(Ref<MeshFactory>(new RenderMeshFactory(m_renderSystem))))->read(stream);
		stream->close();
		ASSERT_TRUE(m_mesh);
		m_target = createTargetSet(64, 64, TfR8G8B8A8);
		ASSERT_TRUE(m_target);
	}

	void TearDown() override
	{
		m_context = nullptr;
		m_mesh = nullptr;
		m_target = nullptr;
		m_manager->removeAllFactories();
		m_manager = nullptr;
		RenderFixture::TearDown();
	}

	Ref<Shader> bindShader(ShaderResource* resource)
	{
		resource::ResourceRef<Shader> shader(m_content.add(resource, nullptr));
		EXPECT_TRUE(m_manager->bind(shader));
		EXPECT_TRUE(shader.validate());
		return shader.get();
	}

	//! Queues one part of the mesh with the shader and the parameters the writer gives.
	void queue(int32_t queue, Shader* shader, int32_t part, const std::function<void(ProgramParameters*)>& write)
	{
		auto* parameters = m_context->allocBlock<ProgramParameters>();
		ASSERT_NE(parameters, nullptr);
		parameters->beginParameters(m_context);
		write(parameters);
		parameters->endParameters(m_context);
		auto* block = m_context->allocBlock<IndexedRenderBlock>();
		ASSERT_NE(block, nullptr);
		const Primitives& primitives = m_mesh->getParts()[part].primitives;
		block->shader = shader;
		block->programParams = parameters;
		block->vertexBuffer = m_mesh->getVertexBuffer();
		block->indexBuffer = m_mesh->getIndexBuffer();
		block->primitive = primitives.type;
		block->offset = primitives.offset;
		block->count = primitives.count;
		block->minIndex = primitives.minIndex;
		block->maxIndex = primitives.maxIndex;
		m_context->draw(queue, block);
	}

	//! Renders every queue into the target cleared to opaque black; its pixels as B, G, R, A.
	std::vector<uint8_t> renderFrame()
	{
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(m_target, 0, false));
		const Color4f black{ 0.0f, 0.0f, 0.0f, 1.0f };
		m_view->clear(ClearColor, &black, 1.0f, 0);
		m_context->render(m_view, RqOpaque | RqAlphaBlend | RqOverlay);
		m_view->end();
		m_view->end();
		m_view->present();
		m_context->flush();
		return readTarget(m_target);
	}

	using Pixel = std::vector<uint8_t>;

	static Pixel at(const std::vector<uint8_t>& pixels, int x, int y)
	{
		const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
		return Pixel(pixels.begin() + ptrdiff_t(i), pixels.begin() + ptrdiff_t(i + 4));
	}

	static Pixel rgb(uint8_t r, uint8_t g, uint8_t b) { return { b, g, r, 0xFF }; }
};

TEST_F(RenderContextDrawTest, OpaqueAlphaBlendAndOverlayBlocksDrawTheirPrograms)
{
	Ref<ShaderResource> resource = new ShaderResource();
	resource->parameterBits()[L"Blend"] = 1;
	resource->techniques().push_back({ L"Default", 1, { { 0, tintGraph(NoCulling) }, { 1, tintGraph(NoCulling + Additive) } } });
	resource->techniques().push_back({ L"Depth", 0, { { 0, colourGraph("16, 32, 48, 255") } } });
	resource->textures().push_back(Guid(TintTextureGuidText));
	Ref<Shader> shader = bindShader(resource);
	ASSERT_TRUE(shader);

	const int32_t depth = getParameterHandle(L"Depth");
	const int32_t standard = getParameterHandle(L"Default");
	const int32_t blend = getParameterHandle(L"Blend");
	const int32_t tint = getParameterHandle(L"Tint");
	// Queued in the reverse of the order they draw in: the queues, not the calls, decide.
	queue(RqOverlay, shader, 2, [&](ProgramParameters* p) { p->setTechnique(depth); });
	queue(RqAlphaBlend, shader, 1, [&](ProgramParameters* p) {
		p->setTechnique(standard);
		p->setBooleanParameter(blend, true);
		p->setVectorParameter(tint, Vector4(0.0f, 0.5f, 0.0f, 0.0f));
	});
	queue(RqOpaque, shader, 0, [&](ProgramParameters* p) {
		p->setTechnique(standard);
		p->setBooleanParameter(blend, false);
		p->setVectorParameter(tint, Vector4(0.5f, 1.0f, 0.25f, 1.0f));
	});
	const std::vector<uint8_t> pixels = renderFrame();

	// Opaque: texel × (0.5, 1, 0.25) everywhere; the additive block adds texel × (0, 0.5, 0) on the
	// left half; the overlay's constant colour covers the bottom-right quarter. Alpha is not written.
	const Pixel topLeft = rgb(0xCC / 2, 0x66 + 0x66 / 2, 0x80 / 4);
	const Pixel topRight = rgb(0x40 / 2, 0xFF, 0x00);
	const Pixel bottomLeft = rgb(0x00, 0x40 + 0x40 / 2, 0xFC / 4);
	const Pixel bottomRight = rgb(16, 32, 48);
	for (int y = 0; y < 64; ++y)
	{
		for (int x = 0; x < 64; ++x)
		{
			// Pixels on the quads' shared edges are left to the rasteriser's fill rule.
			if ((x >= 30 && x <= 33) || (y >= 30 && y <= 33))
				continue;
			const Pixel& expected = y < 32 ? (x < 32 ? topLeft : topRight) : (x < 32 ? bottomLeft : bottomRight);
			ASSERT_EQ(at(pixels, x, y), expected) << x << ", " << y;
		}
	}
}

TEST_F(RenderContextDrawTest, SwitchesAndTechniquesPickTheProgramTheyName)
{
	Ref<ShaderResource> resource = new ShaderResource();
	resource->parameterBits()[L"Blend"] = 1;
	resource->techniques().push_back({ L"Default", 1, { { 0, colourGraph("255, 0, 0, 255") }, { 1, colourGraph("0, 255, 0, 255") } } });
	resource->techniques().push_back({ L"Depth", 0, { { 0, colourGraph("0, 0, 255, 255") } } });
	Ref<Shader> shader = bindShader(resource);
	ASSERT_TRUE(shader);

	struct Case
	{
		const wchar_t* technique;
		bool blend;
		Pixel expected;
	};
	const Case cases[] = {
		{ L"Default", false, rgb(255, 0, 0) },
		{ L"Default", true, rgb(0, 255, 0) },
		// "Depth" has mask 0: the switch does not matter.
		{ L"Depth", true, rgb(0, 0, 255) },
		{ L"Depth", false, rgb(0, 0, 255) },
		// A technique the shader lacks leaves it without a program: nothing is drawn.
		{ L"Shadow", false, rgb(0, 0, 0) },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::string(c.technique, c.technique + std::wcslen(c.technique)) + (c.blend ? " on" : " off"));
		queue(RqOpaque, shader, 0, [&](ProgramParameters* p) {
			p->setTechnique(getParameterHandle(c.technique));
			p->setBooleanParameter(getParameterHandle(L"Blend"), c.blend);
		});
		EXPECT_EQ(at(renderFrame(), 20, 20), c.expected);
	}
}

TEST_F(RenderContextDrawTest, WorldViewAndProjectionApplyInThatOrder)
{
	Ref<ShaderResource> resource = new ShaderResource();
	resource->techniques().push_back({ L"Default", 0, { { 0, placedGraph() } } });
	Ref<Shader> shader = bindShader(resource);
	ASSERT_TRUE(shader);

	// Rows for row vectors, translation in the last row. Each mixes a scale with a move, so every
	// other order puts the quad elsewhere.
	const Matrix44 world(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.25f, 0.25f, 0, 1);
	const Matrix44 view(1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, -0.25f, 0, 0, 1);
	const Matrix44 projection(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.25f, 0, 1);
	queue(RqOpaque, shader, 0, [&](ProgramParameters* p) {
		p->setMatrixParameter(getParameterHandle(L"World"), world);
		p->setMatrixParameter(getParameterHandle(L"View"), view);
		p->setMatrixParameter(getParameterHandle(L"Projection"), projection);
	});
	const std::vector<uint8_t> pixels = renderFrame();

	// By hand, world then view then projection: x becomes 0.25·x and y 0.25·y - 0.125, so the
	// quad spans x -0.25 to 0.25 and y -0.375 to 0.125: columns 24 to 40 and rows 28 to 44 of the
	// 64 × 64 target. The other five orders give columns 20-36, 26-42, 30-46 or rows 24-40, 22-38, 18-34.
	for (int y = 0; y < 64; ++y)
	{
		for (int x = 0; x < 64; ++x)
		{
			const bool inside = x >= 25 && x <= 38 && y >= 29 && y <= 42;
			const bool outside = x < 23 || x > 40 || y < 27 || y > 44;
			if (inside)
			{
				ASSERT_EQ(at(pixels, x, y), rgb(255, 255, 255)) << x << ", " << y;
			}
			else if (outside)
			{
				ASSERT_EQ(at(pixels, x, y), rgb(0, 0, 0)) << x << ", " << y;
			}
		}
	}
}

}
}
