#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/TestDatabase.h"
#include "Render/Dx9/RenderFixture.h"
#include "Render/Resource/ShaderFactory.h"
#include "Render/Resource/ShaderResource.h"
#include "Render/Shader/ShaderGraphTestSupport.h"
#include "Weather/CloudEntity.h"
#include "Weather/CloudEntityData.h"
#include "Weather/CloudMaskFactory.h"
#include "Weather/SkyEntity.h"
#include "Weather/SkyEntityData.h"
#include "Weather/WeatherEntityFactory.h"
#include "Weather/WeatherEntityRenderer.h"
#include "WeatherTestSupport.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"

namespace korvane::weather::test
{
namespace
{

using render::test::EdgeSpec;
using render::test::NodeSpec;

//! The particle texture: a white disc filling a 32 × 32 image, transparent around it.
class DiscTextureFactory : public resource::IResourceFactory
{
public:
	explicit DiscTextureFactory(render::IRenderSystem* renderSystem) : m_renderSystem(renderSystem) {}

	TypeSet getResourceTypes() const override { return { &render::ITexture::getClassTypeInfo() }; }

	bool isCacheable() const override { return true; }

	Ref<Object> create(resource::IResourceManager*, const TypeInfo&, const Guid&) const override
	{
		std::vector<uint8_t> texels(32 * 32 * 4);
		for (int y = 0; y < 32; ++y)
		{
			for (int x = 0; x < 32; ++x)
			{
				const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
				const uint8_t inside = dx * dx + dy * dy < 16.0f * 16.0f ? 255 : 0;
				uint8_t* t = &texels[size_t(y * 32 + x) * 4];
				t[0] = t[1] = t[2] = 255;
				t[3] = inside;
			}
		}
		render::SimpleTextureCreateDesc desc;
		desc.width = 32;
		desc.height = 32;
		desc.mipCount = 1;
		desc.format = render::TfR8G8B8A8;
		desc.immutable = true;
		desc.initialData[0].data = texels.data();
		desc.initialData[0].pitch = 32 * 4;
		return m_renderSystem->createSimpleTexture(desc);
	}

private:
	render::IRenderSystem* m_renderSystem;
};

const NodeSpec Position2 = { "VertexInput", "<name>Position</name><type>DtFloat2</type>" };
const NodeSpec Position3 = { "VertexInput", "<name>Position</name><type>DtFloat3</type>" };

NodeSpec uniform(const std::string& name, const std::string& type)
{
	return { "Uniform", "<parameterName>" + name + "</parameterName><type>" + type + "</type>" };
}

NodeSpec scalar(float value)
{
	return { "Scalar", "<value>" + std::to_string(value) + "</value>" };
}

NodeSpec swizzle(const std::string& pattern)
{
	return { "Swizzle", "<swizzle>" + pattern + "</swizzle>" };
}

NodeSpec colour(const std::string& rgba)
{
	return { "Color", "<color>" + rgba + "</color>" };
}

NodeSpec pixelOutput(bool depthWrite, bool writeAlpha)
{
	return { "PixelOutput", std::string("<cullMode>CmNever</cullMode>") +
								(writeAlpha ? "<colorWriteMask><red>true</red><green>true</green><blue>true</blue><alpha>true</alpha></colorWriteMask>" : "") +
								"<depthWriteEnable>" + (depthWrite ? "true" : "false") + "</depthWriteEnable>" };
}

/*! The sky: ring fraction r and angle fraction a of each vertex placed at 0.99 × "SkyDomeRadius"
 * in the direction (sin φ cos θ, cos φ, sin φ sin θ), φ = r·π/2, θ = a·2π, around the eye (the
 * view's rotation only), drawn blue behind what wrote depth, writing none itself.
 */
Ref<render::ShaderGraph> skyGraph()
{
	return render::test::makeGraph(
		{ Position2, swizzle("x"), scalar(1.5707964f), { "Mul", "" }, swizzle("y"), scalar(6.2831855f), { "Mul", "" },
			{ "Sin", "" }, { "Cos", "" }, { "Sin", "" }, { "Cos", "" }, { "Mul", "" }, { "Mul", "" }, { "MixIn", "" },
			uniform("SkyDomeRadius", "PtScalar"), scalar(0.99f), { "Mul", "" }, { "Mul", "" }, uniform("View", "PtMatrix"), { "Transform", "" },
			swizzle("xyz1"), uniform("Projection", "PtMatrix"), { "Transform", "" }, { "VertexOutput", "" }, colour("0, 0, 255, 255"),
			pixelOutput(false, false) },
		{ { 0, "Output", 1, "Input" }, { 1, "Output", 3, "Input1" }, { 2, "Output", 3, "Input2" }, { 0, "Output", 4, "Input" },
			{ 4, "Output", 6, "Input1" }, { 5, "Output", 6, "Input2" }, { 3, "Output", 7, "Theta" }, { 3, "Output", 8, "Theta" },
			{ 6, "Output", 9, "Theta" }, { 6, "Output", 10, "Theta" }, { 7, "Output", 11, "Input1" }, { 10, "Output", 11, "Input2" },
			{ 7, "Output", 12, "Input1" }, { 9, "Output", 12, "Input2" }, { 11, "Output", 13, "X" }, { 8, "Output", 13, "Y" },
			{ 12, "Output", 13, "Z" }, { 14, "Output", 16, "Input1" }, { 15, "Output", 16, "Input2" }, { 13, "Output", 17, "Input1" },
			{ 16, "Output", 17, "Input2" }, { 17, "Output", 19, "Input" }, { 18, "Output", 19, "Transform" }, { 19, "Output", 20, "Input" },
			{ 20, "Output", 22, "Input" }, { 21, "Output", 22, "Transform" }, { 22, "Output", 23, "Input" }, { 24, "Output", 25, "Input" } });
}

/*! Cloud particles: quad k of the batch is centred on "ParticlePosition"[k] (view space, radius in
 * w), projected by "BillboardView"; the disc of "ParticleTexture" is kept, white and opaque.
 */
Ref<render::ShaderGraph> particleGraph()
{
	return render::test::makeGraph(
		{ Position2, { "VertexInput", "<name>Index</name><usage>DuCustom</usage><type>DtFloat1</type>" },
			{ "IndexedUniform", "<parameterName>ParticlePosition</parameterName><type>PtVector</type><length>16</length>" }, swizzle("w"),
			{ "Mul", "" }, swizzle("xy"), { "Add", "" }, swizzle("x"), swizzle("y"), swizzle("z"), scalar(1.0f), { "MixIn", "" },
			uniform("BillboardView", "PtMatrix"), { "Transform", "" }, { "VertexOutput", "" }, scalar(0.5f), { "MulAdd", "" },
			{ "Interpolator", "" }, uniform("ParticleTexture", "PtTexture"),
			{ "Sampler", "<minFilter>FtPoint</minFilter><magFilter>FtPoint</magFilter><addressU>AdClamp</addressU><addressV>AdClamp</addressV>" },
			swizzle("w"), scalar(0.5f), colour("255, 255, 255, 255"), { "Discard", "<operator>CoGreater</operator>" }, pixelOutput(false, true) },
		{ { 1, "Output", 2, "Index" }, { 2, "Output", 3, "Input" }, { 0, "Output", 4, "Input1" }, { 3, "Output", 4, "Input2" },
			{ 2, "Output", 5, "Input" }, { 4, "Output", 6, "Input1" }, { 5, "Output", 6, "Input2" }, { 6, "Output", 7, "Input" },
			{ 6, "Output", 8, "Input" }, { 2, "Output", 9, "Input" }, { 7, "Output", 11, "X" }, { 8, "Output", 11, "Y" }, { 9, "Output", 11, "Z" },
			{ 10, "Output", 11, "W" }, { 11, "Output", 13, "Input" }, { 12, "Output", 13, "Transform" }, { 13, "Output", 14, "Input" },
			{ 0, "Output", 16, "Input1" }, { 15, "Output", 16, "Input2" }, { 15, "Output", 16, "Input3" }, { 16, "Output", 17, "Input" },
			{ 18, "Output", 19, "Texture" }, { 17, "Output", 19, "TexCoord" }, { 19, "Output", 20, "Input" }, { 20, "Output", 23, "Input" },
			{ 21, "Output", 23, "Reference" }, { 22, "Output", 23, "Pass" }, { 23, "Output", 24, "Input" } });
}

/*! Cloud slices: the quad placed by "View" (the slice matrix) and "Projection", its image
 * "ImpostorTarget" sampled across it (top row at +y); covered texels are drawn red.
 */
Ref<render::ShaderGraph> impostorGraph()
{
	return render::test::makeGraph(
		{ Position2, swizzle("xy01"), uniform("View", "PtMatrix"), { "Transform", "" }, uniform("Projection", "PtMatrix"), { "Transform", "" },
			{ "VertexOutput", "" }, { "Vector", "<value>0.5, -0.5, 0, 0</value>" }, swizzle("xy"), scalar(0.5f), { "MulAdd", "" },
			{ "Interpolator", "" }, uniform("ImpostorTarget", "PtTexture"),
			{ "Sampler", "<minFilter>FtLinear</minFilter><magFilter>FtLinear</magFilter><addressU>AdClamp</addressU><addressV>AdClamp</addressV>" },
			swizzle("w"), scalar(0.5f), colour("255, 0, 0, 255"), { "Discard", "<operator>CoGreater</operator>" }, pixelOutput(false, false) },
		{ { 0, "Output", 1, "Input" }, { 1, "Output", 3, "Input" }, { 2, "Output", 3, "Transform" }, { 3, "Output", 5, "Input" },
			{ 4, "Output", 5, "Transform" }, { 5, "Output", 6, "Input" }, { 7, "Output", 8, "Input" }, { 0, "Output", 10, "Input1" },
			{ 8, "Output", 10, "Input2" }, { 9, "Output", 10, "Input3" }, { 10, "Output", 11, "Input" }, { 12, "Output", 13, "Texture" },
			{ 11, "Output", 13, "TexCoord" }, { 13, "Output", 14, "Input" }, { 14, "Output", 17, "Input" }, { 15, "Output", 17, "Reference" },
			{ 16, "Output", 17, "Pass" }, { 17, "Output", 18, "Input" } });
}

//! Positions already in clip space, one colour; writing depth or not.
Ref<render::ShaderGraph> flatGraph(const std::string& rgba, bool depthWrite)
{
	return render::test::makeGraph({ Position3, swizzle("xyz1"), { "VertexOutput", "" }, colour(rgba), pixelOutput(depthWrite, false) },
		{ { 0, "Output", 1, "Input" }, { 1, "Output", 2, "Input" }, { 3, "Output", 4, "Input" } });
}

/*! A real render system with a 64 × 64 view, and a compact database whose shader resources hold
 * shader graphs, compiled by the shader factory when bound.
 */
class WeatherDrawTest : public render::test::RenderFixture
{
protected:
	void SetUp() override
	{
		RenderFixture::SetUp();
		if (HasFatalFailure())
			return;
		ASSERT_TRUE(m_assets.valid());
		m_assets.resourceManager->addFactory(new render::ShaderFactory(m_assets.database, m_renderSystem));
		m_assets.resourceManager->addFactory(new DiscTextureFactory(m_renderSystem));
		m_assets.resourceManager->addFactory(new CloudMaskFactory(m_assets.database));
		m_particleTexture.create();
		m_skyShader = storeShader(L"shaders/Sky", skyGraph());
		m_particleShader = storeShader(L"shaders/CloudParticle", particleGraph());
		m_impostorShader = storeShader(L"shaders/CloudImpostor", impostorGraph());
	}

	void TearDown() override
	{
		m_assets.close();
		RenderFixture::TearDown();
	}

	Guid storeShader(const std::wstring& path, render::ShaderGraph* graph)
	{
		EXPECT_TRUE(graph);
		Ref<render::ShaderResource> resource = new render::ShaderResource();
		resource->techniques().push_back({ L"Default", 0, { { 0, graph } } });
		return m_assets.store(path, resource);
	}

	Ref<render::Shader> bindShader(const Guid& guid)
	{
		Ref<resource::IResourceHandle> handle = m_assets.resourceManager->bind(render::Shader::getClassTypeInfo(), guid);
		return handle ? checkedCast<render::Shader>(handle->get()) : nullptr;
	}

	Ref<CloudEntityData> cloudData(const Vector4& position, const Vector4& size, uint32_t count, uint32_t slices)
	{
		Ref<CloudEntityData> data = new CloudEntityData();
		data->setName(L"Cloud");
		data->setTransform(Transform(position, Quaternion::identity()));
		data->m_particleShader = m_particleShader;
		data->m_particleTexture = m_particleTexture;
		data->m_impostorShader = m_impostorShader;
		data->m_impostorTargetResolution = 256;
		data->m_impostorSliceCount = slices;
		data->m_particleData.m_count = count;
		data->m_particleData.m_radiusMin = 1.5f;
		data->m_particleData.m_radiusRange = 1.0f;
		data->m_particleData.m_size = size;
		data->m_particleData.m_octaves = 3;
		data->m_particleData.m_persistence = 0.5f;
		return data;
	}

	//! A strip over a clip-space rectangle at clip depth z.
	Ref<render::VertexBuffer> clipQuad(float x0, float y0, float x1, float y1, float z)
	{
		Ref<render::VertexBuffer> buffer =
			m_renderSystem->createVertexBuffer({ render::VertexElement(render::DuPosition, render::DtFloat3, 0) }, 4 * 12, false);
		EXPECT_TRUE(buffer);
		auto* v = buffer ? static_cast<float*>(buffer->lock()) : nullptr;
		EXPECT_TRUE(v);
		if (!v)
			return nullptr;
		const float vertices[12] = { x0, y1, z, x0, y0, z, x1, y1, z, x1, y0, z };
		std::copy(vertices, vertices + 12, v);
		buffer->unlock();
		return buffer;
	}

	void queueQuad(render::RenderContext* context, int32_t queue, float distance, render::Shader* shader, render::VertexBuffer* vertices)
	{
		auto* block = context->allocBlock<render::NonIndexedRenderBlock>();
		ASSERT_NE(nullptr, block);
		block->distance = distance;
		block->shader = shader;
		block->vertexBuffer = vertices;
		block->primitive = render::PtTriangleStrip;
		block->count = 2;
		block->programParams = context->allocBlock<render::ProgramParameters>();
		ASSERT_NE(nullptr, block->programParams);
		block->programParams->beginParameters(context);
		block->programParams->setTechnique(render::getParameterHandle(L"Default"));
		block->programParams->endParameters(context);
		context->draw(queue, block);
	}

	//! Every queue of the context drawn into a new 64 × 64 target (with depth) cleared to black; B, G, R, A.
	std::vector<uint8_t> drawContext(render::RenderContext* context)
	{
		Ref<render::RenderTargetSet> set = createTargetSet(64, 64, render::TfR8G8B8A8, 0, true);
		EXPECT_TRUE(set);
		if (!set)
			return {};
		EXPECT_TRUE(m_view->begin());
		EXPECT_TRUE(m_view->begin(set, 0, false));
		const render::Color4f black{ 0.0f, 0.0f, 0.0f, 1.0f };
		m_view->clear(render::ClearColor | render::ClearDepth, &black, 1.0f, 0);
		context->render(m_view, render::RqOpaque | render::RqAlphaBlend | render::RqOverlay);
		m_view->end();
		m_view->end();
		m_view->present();
		context->flush();
		std::vector<uint8_t> pixels = readTarget(set);
		set->destroy();
		return pixels;
	}

	//! Pixel (x, y) as R, G, B; row 0 at the top.
	static std::vector<uint8_t> rgb(const std::vector<uint8_t>& pixels, int x, int y)
	{
		const uint8_t* p = &pixels[size_t(y * 64 + x) * 4];
		return { p[2], p[1], p[0] };
	}

	//! Pixels that are not black, within columns [x0, x1).
	static int covered(const std::vector<uint8_t>& pixels, int x0 = 0, int x1 = 64)
	{
		int count = 0;
		for (int y = 0; y < 64; ++y)
		{
			for (int x = x0; x < x1; ++x)
				count += rgb(pixels, x, y) != std::vector<uint8_t>{ 0, 0, 0 } ? 1 : 0;
		}
		return count;
	}

	korvane::test::TestDatabase m_assets{ "weather-draw.compact" };
	Guid m_skyShader;
	Guid m_particleShader;
	Guid m_impostorShader;
	Guid m_particleTexture;
};

// Opaque green on the left half (depth 0.1), a blended yellow quad over the upper right queued
// nearer than the sky but before it, and the sky: blue is left only where nothing else drew.
TEST_F(WeatherDrawTest, SkyDrawsBehindEverything)
{
	Ref<SkyEntityData> skyData = new SkyEntityData();
	skyData->setName(L"Sky");
	skyData->setShader(m_skyShader);
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new WeatherEntityFactory(m_assets.resourceManager, m_renderSystem));
	builder->begin(nullptr);
	Ref<world::Entity> sky = builder->create(skyData);
	builder->end();
	ASSERT_TRUE(checkedCast<SkyEntity>(sky.ptr()));

	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new world::GroupEntityRenderer());
	renderers->add(new WeatherEntityRenderer());
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, renderers);
	render::RenderContext* context = worldContext->getRenderContext();

	Ref<render::Shader> green = bindShader(storeShader(L"shaders/Green", flatGraph("0, 255, 0, 255", true)));
	Ref<render::Shader> yellow = bindShader(storeShader(L"shaders/Yellow", flatGraph("255, 255, 0, 255", false)));
	ASSERT_TRUE(green && yellow);
	Ref<render::VertexBuffer> left = clipQuad(-1.0f, -1.0f, 0.0f, 1.0f, 0.1f);
	Ref<render::VertexBuffer> upperRight = clipQuad(0.0f, 0.0f, 1.0f, 1.0f, 0.2f);
	queueQuad(context, render::RqAlphaBlend, 3.0e38f, yellow, upperRight);
	queueQuad(context, render::RqOpaque, 10.0f, green, left);

	Ref<world::GroupEntity> root = new world::GroupEntity();
	root->addEntity(sky);
	// Looking along +z from a turned and moved eye: the dome follows the eye.
	const Matrix44 view = Transform(Vector4(30.0f, -5.0f, 12.0f, 0.0f), Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.4f)).toMatrix44();
	Ref<world::WorldRenderView> worldView = perspectiveView(1.5707964f, 1.0f, 100.0f, view);
	worldContext->render(worldView, root);
	worldContext->flush(worldView);
	ASSERT_EQ(2u, context->getQueuedCount(render::RqAlphaBlend));

	const std::vector<uint8_t> pixels = drawContext(context);
	const std::vector<uint8_t> blue = { 0, 0, 255 };
	for (int y : { 1, 20, 40, 62 })
	{
		EXPECT_EQ((std::vector<uint8_t>{ 0, 255, 0 }), rgb(pixels, 5, y)) << "y " << y;
		EXPECT_EQ((std::vector<uint8_t>{ 0, 255, 0 }), rgb(pixels, 30, y)) << "y " << y;
	}
	for (int x : { 34, 50, 62 })
	{
		EXPECT_EQ((std::vector<uint8_t>{ 255, 255, 0 }), rgb(pixels, x, 2)) << "x " << x;
		EXPECT_EQ((std::vector<uint8_t>{ 255, 255, 0 }), rgb(pixels, x, 30)) << "x " << x;
		EXPECT_EQ(blue, rgb(pixels, x, 34)) << "x " << x;
		EXPECT_EQ(blue, rgb(pixels, x, 62)) << "x " << x;
	}
	// Nothing of the clear colour is left: the dome covers the whole view.
	EXPECT_EQ(64 * 64, covered(pixels));
	root->destroy();
}

// The cloud stands mostly right of the view; only particles near its left end reach inside. A box
// of half the size (as the cluster once had) would lie wholly outside the view and nothing would be
// drawn; the box that covers the particles gives a slice that reaches into the view.
TEST_F(WeatherDrawTest, CloudAtTheEdgeOfTheViewIsDrawn)
{
	const Vector4 centre(58.0f, 0.0f, 30.0f, 0.0f);
	const Vector4 size(40.0f, 2.0f, 1.0f, 0.0f);
	Ref<CloudEntityData> data = cloudData(centre, size, 200, 1);
	data->m_particleData.m_radiusMin = 1.0f;
	data->m_particleData.m_radiusRange = 0.5f;
	Ref<CloudEntity> cloud = data->createEntity(m_assets.resourceManager, m_renderSystem);
	ASSERT_TRUE(cloud);

	// The view (90°) holds x < z: half the box, widened by twice the largest radius, lies beyond it.
	const float e = (1.0f + 0.5f) * 2.0f;
	ASSERT_GT(centre.x - size.x * 0.5f - e, centre.z + size.z * 0.5f + e);
	int inside = 0;
	for (const CloudParticle& p : cloud->getParticleCluster().getParticles())
		inside += centre.x + p.position.x + p.radius < centre.z + p.position.z ? 1 : 0;
	ASSERT_GT(inside, 10);

	Ref<render::RenderContext> context = new render::RenderContext(1 << 20);
	Ref<world::WorldRenderView> view = perspectiveView(1.5707964f, 1.0f, 1000.0f);
	cloud->render(context, view);
	const std::vector<uint8_t> pixels = drawContext(context);
	// Red, and only toward the right edge.
	EXPECT_GT(covered(pixels, 48, 64), 20);
	EXPECT_EQ(0, covered(pixels, 0, 32));
	for (int y = 0; y < 64; ++y)
	{
		for (int x = 32; x < 64; ++x)
		{
			const std::vector<uint8_t> c = rgb(pixels, x, y);
			EXPECT_TRUE(c == std::vector<uint8_t>({ 0, 0, 0 }) || c == std::vector<uint8_t>({ 255, 0, 0 })) << x << ", " << y;
		}
	}
}

// The same particles drawn straight onto the view with the particle shader (the near path, as if
// there were no impostor) and through the impostor images: the slices cover the same pixels.
TEST_F(WeatherDrawTest, ImpostorAndNearPathsCoverTheSamePixels)
{
	Ref<render::Shader> particleShader = bindShader(m_particleShader);
	ASSERT_TRUE(particleShader);
	resource::ResourceRef<render::ITexture> texture(m_particleTexture);
	ASSERT_TRUE(m_assets.resourceManager->bind(texture) && texture.validate());

	for (uint32_t slices : { 1u, 3u })
	{
		SCOPED_TRACE(testing::Message() << slices << " slices");
		Ref<CloudEntity> cloud =
			cloudData(Vector4(2.0f, -1.0f, 40.0f, 0.0f), Vector4(8.0f, 2.0f, 4.0f, 0.0f), 40, slices)->createEntity(m_assets.resourceManager, m_renderSystem);
		ASSERT_TRUE(cloud);
		Ref<world::WorldRenderView> view = perspectiveView(0.7f, 1.0f, 1000.0f);

		Ref<render::RenderContext> context = new render::RenderContext(1 << 20);
		cloud->render(context, view);
		const std::vector<uint8_t> impostor = drawContext(context);

		// The near path: every particle's quad, in batches of 16, projected by the view's own projection.
		Transform transform;
		ASSERT_TRUE(cloud->getTransform(transform));
		const Matrix44 worldView = transform.toMatrix44() * view->getView();
		const auto& particles = cloud->getParticleCluster().getParticles();
		for (uint32_t first = 0; first < particles.size(); first += CloudEntity::BatchSize)
		{
			const uint32_t count = std::min<uint32_t>(CloudEntity::BatchSize, particles.size() - first);
			Vector4 positions[CloudEntity::BatchSize];
			Vector4 rotations[CloudEntity::BatchSize];
			for (uint32_t k = 0; k < count; ++k)
			{
				const Vector4 c = particles[first + k].position * worldView;
				positions[k] = Vector4(c.x, c.y, c.z, particles[first + k].radius);
				rotations[k] = Vector4(1, 0, 0, 0);
			}
			auto* block = context->allocBlock<render::IndexedRenderBlock>();
			ASSERT_NE(nullptr, block);
			block->shader = particleShader;
			block->indexBuffer = cloud->getQuadIndexBuffer();
			block->vertexBuffer = cloud->getQuadVertexBuffer();
			block->primitive = render::PtTriangles;
			block->count = int32_t(count * 2);
			block->maxIndex = int32_t(count * 4 - 1);
			block->programParams = context->allocBlock<render::ProgramParameters>();
			ASSERT_NE(nullptr, block->programParams);
			block->programParams->beginParameters(context);
			block->programParams->setTechnique(render::getParameterHandle(L"Default"));
			block->programParams->setMatrixParameter(render::getParameterHandle(L"BillboardView"), view->getProjection());
			block->programParams->setVectorArrayParameter(render::getParameterHandle(L"ParticlePosition"), positions, int32_t(count));
			block->programParams->setVectorArrayParameter(render::getParameterHandle(L"ParticleRotation"), rotations, int32_t(count));
			block->programParams->setTextureParameter(render::getParameterHandle(L"ParticleTexture"), texture.get());
			block->programParams->endParameters(context);
			context->draw(render::RqOverlay, block);
		}
		const std::vector<uint8_t> near = drawContext(context);

		const int nearCount = covered(near);
		const int impostorCount = covered(impostor);
		int differing = 0;
		for (int y = 0; y < 64; ++y)
		{
			for (int x = 0; x < 64; ++x)
				differing += (rgb(near, x, y) == std::vector<uint8_t>{ 0, 0, 0 }) != (rgb(impostor, x, y) == std::vector<uint8_t>{ 0, 0, 0 }) ? 1 : 0;
		}
		// A cloud of a few hundred pixels, well inside the view.
		EXPECT_GT(nearCount, 150);
		EXPECT_EQ(0, covered(near, 0, 2) + covered(near, 62, 64));
		// Resampling through the image moves the outline by at most a pixel here and there.
		EXPECT_NEAR(nearCount, impostorCount, nearCount * 0.05);
		EXPECT_LE(differing, nearCount / 10) << "near " << nearCount << ", impostor " << impostorCount;
	}
}

}

}
