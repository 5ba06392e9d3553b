/*
 * Measures the world renderer's cost per frame over a flat group of simple entities. Bench creates
 * the device, shader, triangle, renderer and entity tree once, and its create draws a first frame
 * before any timing. A frame is a build into a numbered slot followed by a render of that same
 * slot between the view's begin and end, then a present. During build, the renderer reaches
 * BenchEntityRenderer, which turns an entity into one block in the render context.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include "Common/ColorTriangles.h"
#include "Common/SharedSetup.h"
#include "Core/Math/Vector4.h"
#include "Core/Ref.h"
#include "Render/Context/ProgramParameters.h"
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "Render/IRenderView.h"
#include "Render/ParameterHandle.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "World/Entity/Entity.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/IEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"
#include "World/WorldViewPerspective.h"

using namespace korvane;
using namespace korvane::render;
using namespace korvane::world;

namespace
{

/* Frames of 1,000 entities through a world renderer on a 1280 × 720 view: a depth pass and the
 * visual pass, each entity one small triangle with its own colour constant. WorldFrame times the
 * whole frame on one thread (build, then render and present); its counter build_share is the
 * part spent building, which is engine work that never enters the platform layer. WorldBuild
 * times the build alone.
 */
constexpr int32_t EntityCount = 1000;

// Holds only what its renderer reads, a colour and a sorting distance; update does nothing, so the
// scene is the same in every frame.
class BenchEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	void update(const EntityUpdate*) override {}

	Vector4 color;
	float distance = 0.0f;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.bench.BenchEntity", BenchEntity, Entity)

// Queues one triangle per entity with the entity's colour as its parameter list.
class BenchEntityRenderer : public IEntityRenderer
{
public:
	BenchEntityRenderer(Shader* shader, VertexBuffer* vertices) : m_shader(shader), m_vertices(vertices), m_colorHandle(getParameterHandle(L"Color")) {}

	const TypeInfo& getTypeInfo() const override { return IEntityRenderer::getClassTypeInfo(); }

	// Lists BenchEntity alone, which is what makes the unchecked cast in render valid.
	TypeSet getEntityTypes() const override { return { &BenchEntity::getClassTypeInfo() }; }

	void render(WorldContext* worldContext, WorldRenderView*, Entity* entity) override
	{
		auto* bench = static_cast<BenchEntity*>(entity);
		RenderContext* context = worldContext->getRenderContext();
		// Parameters and block both come from the frame's render context, so nothing is freed
		// here. If either allocation fails, the entity is left out of that pass and the frame goes
		// on.
		auto* parameters = context->allocBlock<ProgramParameters>();
		if (!parameters)
			return;
		parameters->beginParameters(context);
		parameters->setVectorParameter(m_colorHandle, bench->color);
		parameters->endParameters(context);
		auto* block = context->allocBlock<NonIndexedRenderBlock>();
		if (!block)
			return;
		block->distance = bench->distance;
		block->shader = m_shader;
		block->programParams = parameters;
		block->vertexBuffer = m_vertices;
		block->primitive = PtTriangles;
		block->count = 1;
		context->draw(RqOpaque, block);
	}

	// Nothing to do, as render queues its block at once and keeps nothing back.
	void flush(WorldContext*, WorldRenderView*) override {}

private:
	Ref<Shader> m_shader;
	Ref<VertexBuffer> m_vertices;
	int32_t m_colorHandle;
};

struct Bench : bench::Device
{
	Ref<WorldRenderer> renderer;
	Ref<GroupEntity> root;
	WorldRenderView worldView;

	bool create()
	{
		if (!Device::create(1280, 720))
			return false;
		Ref<IProgram> program = bench::createColorProgram(system, 11, 12);
		if (!program)
			return false;
		Ref<Shader> shader = bench::defaultShader(program);
		Ref<VertexBuffer> vertices = bench::createCornerTriangle(system, 0.01f);
		if (!vertices)
			return false;

		Ref<WorldEntityRenderers> renderers = new WorldEntityRenderers();
		// The root is itself a GroupEntity, so its renderer has to be registered beside the one
		// for the entities inside it.
		renderers->add(new GroupEntityRenderer());
		renderers->add(new BenchEntityRenderer(shader, vertices));
		WorldRenderSettings settings;
		renderer = new WorldRenderer();
		// The final 3 goes with the slots used below, which run from 0 to 2; change the two
		// together.
		renderer->create(settings, renderers, nullptr, system, view, 0, 3);

		root = new GroupEntity();
		for (int32_t i = 0; i < EntityCount; ++i)
		{
			Ref<BenchEntity> entity = new BenchEntity();
			// 7 * 11 * 13 is 1001, more than the 1,000 entities, so no two of them share a colour.
			entity->color = Vector4(float(i % 7) / 7.0f, float(i % 11) / 11.0f, float(i % 13) / 13.0f, 1.0f);
			// 7919 and 1000 have no common factor, so each distance from 0 to 999 occurs exactly
			// once and in scattered order: 0, 919, 838, 757 and so on. Sorting by distance gets
			// shuffled input without ties.
			entity->distance = float((i * 7919) % 1000);
			root->addEntity(entity);
		}

		WorldViewPerspective perspective;
		perspective.width = 1280;
		perspective.height = 720;
		perspective.aspect = 1280.0f / 720.0f;
		perspective.fov = 1.0f;
		renderer->createRenderView(perspective, worldView);
		worldView.setTechnique(getParameterHandle(L"Default"));

		// The first frame links the program; keep that out of the timings.
		frame(0);
		return true;
	}

	// Builds and draws one whole frame in the given slot. Returns false when the view does not
	// begin, in which case the slot is built but not drawn.
	bool frame(int32_t slot)
	{
		renderer->build(worldView, root, slot);
		if (!view->begin())
			return false;
		renderer->render(WorldRenderer::WrfDepthMap | WorldRenderer::WrfVisualOpaque | WorldRenderer::WrfVisualAlphaBlend, slot);
		view->end();
		view->present();
		return true;
	}
};

void WorldFrame(benchmark::State& state)
{
	Bench* b = bench::sharedSetup<Bench>(state);
	if (!b)
		return;
	using Clock = std::chrono::steady_clock;
	Clock::duration building{};
	Clock::duration total{};
	int32_t slot = 0;
	for (auto _ : state)
	{
		const Clock::time_point start = Clock::now();
		// The same steps as Bench::frame, written out so that the clock can be read between build
		// and begin.
		b->renderer->build(b->worldView, b->root, slot);
		const Clock::time_point built = Clock::now();
		if (!b->view->begin())
		{
			state.SkipWithError("frame did not begin");
			break;
		}
		b->renderer->render(WorldRenderer::WrfDepthMap | WorldRenderer::WrfVisualOpaque | WorldRenderer::WrfVisualAlphaBlend, slot);
		b->view->end();
		b->view->present();
		building += built - start;
		total += Clock::now() - start;
		// Goes round 0, 1, 2, so a slot is built again only after the two others have been used.
		slot = (slot + 1) % 3;
	}
	// Stays at 0 when no frame was completed, which avoids dividing by zero. A build of 2 ms in
	// frames of 8 ms gives 0.25.
	state.counters["build_share"] = total.count() > 0 ? double(building.count()) / double(total.count()) : 0.0;
	state.SetItemsProcessed(state.iterations() * EntityCount);
}

void WorldBuild(benchmark::State& state)
{
	Bench* b = bench::sharedSetup<Bench>(state);
	if (!b)
		return;
	int32_t slot = 0;
	for (auto _ : state)
	{
		// Nothing is rendered here, so every third iteration builds over a slot whose contents
		// were never drawn.
		b->renderer->build(b->worldView, b->root, slot);
		slot = (slot + 1) % 3;
	}
	state.SetItemsProcessed(state.iterations() * EntityCount);
}

}

BENCHMARK(WorldFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(WorldBuild)->Unit(benchmark::kMicrosecond);
