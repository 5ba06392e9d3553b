#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "World/Entity/Entity.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/IEntityRenderer.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"

namespace korvane::world::test
{

// An entity whose value the main thread changes every frame.
class CounterEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	void update(const EntityUpdate*) override {}

	int32_t value = -1;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.test.CounterEntity", CounterEntity, Entity)

namespace
{

// What one render context of one slot is doing; both threads mark their part.
struct ContextState
{
	std::atomic<int32_t> building{ 0 };
	std::atomic<int32_t> drawing{ 0 };
};

struct Probe
{
	std::atomic<int32_t> overlaps{ 0 };
	std::atomic<int32_t> lastDrawn{ -1 };
	std::atomic<int32_t> draws{ 0 };
};

// Carries the value seen when the slot was built to the render thread.
class ProbeBlock : public render::RenderBlock
{
public:
	ContextState* state = nullptr;
	Probe* probe = nullptr;
	int32_t value = 0;

	void render(render::IRenderView*) const override
	{
		state->drawing.store(1);
		if (state->building.load() != 0)
			probe->overlaps.fetch_add(1);
		// Stay inside the drawing mark for a while, so that a build of this slot would meet it.
		int32_t spin = 0;
		for (int32_t i = 0; i < 2000; ++i)
			spin += state->building.load();
		if (spin != 0)
			probe->overlaps.fetch_add(1);
		probe->lastDrawn.store(value);
		probe->draws.fetch_add(1);
		state->drawing.store(0);
	}
};

// Marks its context as being built from the first entity to the flush after the walk.
class ProbeRenderer : public IEntityRenderer
{
public:
	explicit ProbeRenderer(Probe* probe) : m_probe(probe) {}

	const TypeInfo& getTypeInfo() const override { return IEntityRenderer::getClassTypeInfo(); }

	TypeSet getEntityTypes() const override { return { &CounterEntity::getClassTypeInfo() }; }

	void render(WorldContext* worldContext, WorldRenderView*, Entity* entity) override
	{
		ContextState& state = stateOf(worldContext);
		state.building.store(1);
		if (state.drawing.load() != 0)
			m_probe->overlaps.fetch_add(1);
		ProbeBlock* block = worldContext->getRenderContext()->allocBlock<ProbeBlock>();
		ASSERT_TRUE(block);
		block->state = &state;
		block->probe = m_probe;
		block->value = static_cast<CounterEntity*>(entity)->value;
		worldContext->getRenderContext()->draw(render::RqOpaque, block);
	}

	void flush(WorldContext* worldContext, WorldRenderView*) override
	{
		ContextState& state = stateOf(worldContext);
		if (state.drawing.load() != 0)
			m_probe->overlaps.fetch_add(1);
		state.building.store(0);
	}

private:
	Probe* m_probe;
	// Only the main thread adds entries; the render thread reaches them through its blocks.
	std::map<WorldContext*, std::unique_ptr<ContextState>> m_states;

	ContextState& stateOf(WorldContext* worldContext)
	{
		std::unique_ptr<ContextState>& state = m_states[worldContext];
		if (!state)
			state = std::make_unique<ContextState>();
		return *state;
	}
};

}

// The main thread builds slot n while the render thread draws slot n − 1, handed over as the
// framework does: wait for the previous frame to finish, hand the slot over, signal the start.
TEST(FrameSlotThreadTest, SlotsAreNeverBuiltAndDrawnAtOnce)
{
	constexpr int32_t FrameCount = 300;
	Journal journal;
	Probe probe;
	Ref<NullRenderSystem> system = new NullRenderSystem();
	Ref<FakeView> view = new FakeView(&journal);
	Ref<WorldEntityRenderers> renderers = new WorldEntityRenderers();
	renderers->add(new GroupEntityRenderer());
	renderers->add(new ProbeRenderer(&probe));
	WorldRenderSettings settings;
	settings.m_depthPassEnabled = false;
	Ref<WorldRenderer> renderer = new WorldRenderer();
	ASSERT_TRUE(renderer->create(settings, renderers, nullptr, system, view, 0, 3));

	Ref<GroupEntity> root = new GroupEntity();
	Ref<CounterEntity> counter = new CounterEntity();
	root->addEntity(counter);

	std::mutex lock;
	std::condition_variable signal;
	int32_t handedSlot = -1;
	bool begin = false;
	bool finished = true;
	bool stop = false;

	std::thread renderThread([&] {
		for (;;)
		{
			int32_t slot = -1;
			{
				std::unique_lock<std::mutex> guard(lock);
				signal.wait(guard, [&] { return begin || stop; });
				if (stop && !begin)
					return;
				begin = false;
				slot = handedSlot;
			}
			renderer->render(WorldRenderer::WrfVisualOpaque, slot);
			{
				std::lock_guard<std::mutex> guard(lock);
				finished = true;
			}
			signal.notify_all();
		}
	});

	WorldRenderView worldView;
	for (int32_t frame = 0; frame < FrameCount; ++frame)
	{
		const int32_t slot = frame % 3;
		counter->value = frame;
		renderer->build(worldView, root, slot);

		std::unique_lock<std::mutex> guard(lock);
		signal.wait(guard, [&] { return finished; });
		finished = false;
		handedSlot = slot;
		begin = true;
		guard.unlock();
		signal.notify_all();
	}
	{
		std::unique_lock<std::mutex> guard(lock);
		signal.wait(guard, [&] { return finished; });
		stop = true;
	}
	signal.notify_all();
	renderThread.join();

	EXPECT_EQ(0, probe.overlaps.load());
	EXPECT_EQ(FrameCount, probe.draws.load());
	EXPECT_EQ(FrameCount - 1, probe.lastDrawn.load());
	renderer->destroy();
}

}
