#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Render/Context/RenderBlock.h"
#include "Render/Context/RenderContext.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityRenderer.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "Common/RenderFakes.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{

// A leaf that carries a number, so the order of rendering can be read back.
class TestLeafEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	explicit TestLeafEntity(int32_t number) : m_number(number) {}

	void update(const EntityUpdate*) override {}

	int32_t getNumber() const { return m_number; }

private:
	int32_t m_number;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.TestLeafEntity", TestLeafEntity, Entity)

class TestDerivedLeafEntity : public TestLeafEntity
{
	KORVANE_RTTI_CLASS;

public:
	using TestLeafEntity::TestLeafEntity;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.TestDerivedLeafEntity", TestDerivedLeafEntity, TestLeafEntity)

class TestOtherEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	void update(const EntityUpdate*) override {}
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.TestOtherEntity", TestOtherEntity, Entity)

// A game group: a group entity type that a game renderer also names.
class TestGameGroupEntity : public GroupEntity
{
	KORVANE_RTTI_CLASS;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.TestGameGroupEntity", TestGameGroupEntity, GroupEntity)

namespace
{

// Records what it is asked to do and queues one overlay clear block per leaf, whose colour names the leaf.
class RecordingEntityRenderer : public IEntityRenderer
{
public:
	RecordingEntityRenderer(std::string name, TypeSet types, std::vector<std::string>* log) : m_name(std::move(name)), m_types(std::move(types)), m_log(log) {}

	const TypeInfo& getTypeInfo() const override { return IEntityRenderer::getClassTypeInfo(); }

	TypeSet getEntityTypes() const override { return m_types; }

	void render(WorldContext* worldContext, WorldRenderView*, Entity* entity) override
	{
		if (TestLeafEntity* leaf = checkedCast<TestLeafEntity>(entity))
		{
			m_log->push_back(m_name + " " + std::to_string(leaf->getNumber()));
			render::RenderContext* renderContext = worldContext->getRenderContext();
			auto* block = renderContext->allocBlock<render::TargetClearRenderBlock>();
			ASSERT_NE(nullptr, block);
			block->clearMask = render::ClearColor;
			block->color.red = float(leaf->getNumber());
			renderContext->draw(render::RqOverlay, block);
		}
		else
			m_log->push_back(m_name + " " + std::string(entity ? "entity" : "null"));
	}

	void flush(WorldContext*, WorldRenderView*) override { m_log->push_back(m_name + " flush"); }

private:
	std::string m_name;
	TypeSet m_types;
	std::vector<std::string>* m_log;
};

using Log = std::vector<std::string>;

Ref<RecordingEntityRenderer> recorder(const std::string& name, IEntityRenderer::TypeSet types, Log* log)
{
	return new RecordingEntityRenderer(name, std::move(types), log);
}

TEST(WorldEntityRenderersTest, DerivedTypesAreMappedAndLaterRenderersTakeOver)
{
	Log log;
	Ref<WorldEntityRenderers> renderers = new WorldEntityRenderers();
	Ref<GroupEntityRenderer> groupRenderer = new GroupEntityRenderer();
	renderers->add(groupRenderer);

	// Each derived type is found in the map itself, without a walk up the chain.
	EXPECT_EQ(groupRenderer.ptr(), renderers->find(GroupEntity::getClassTypeInfo()));
	EXPECT_EQ(groupRenderer.ptr(), renderers->find(SpatialGroupEntity::getClassTypeInfo()));
	EXPECT_EQ(groupRenderer.ptr(), renderers->find(TestGameGroupEntity::getClassTypeInfo()));
	EXPECT_EQ(nullptr, renderers->find(TestLeafEntity::getClassTypeInfo()));
	EXPECT_EQ(nullptr, renderers->find(Entity::getClassTypeInfo()));

	// A game renderer added later takes over the game group, derived from a group; the plain groups stay.
	Ref<RecordingEntityRenderer> gameRenderer = recorder("game", { &TestGameGroupEntity::getClassTypeInfo() }, &log);
	renderers->add(gameRenderer);
	EXPECT_EQ(gameRenderer.ptr(), renderers->find(TestGameGroupEntity::getClassTypeInfo()));
	EXPECT_EQ(groupRenderer.ptr(), renderers->find(GroupEntity::getClassTypeInfo()));

	// Added in the other order, the group renderer wins the game group back.
	Ref<WorldEntityRenderers> reversed = new WorldEntityRenderers();
	reversed->add(gameRenderer);
	reversed->add(groupRenderer);
	EXPECT_EQ(groupRenderer.ptr(), reversed->find(TestGameGroupEntity::getClassTypeInfo()));

	// A leaf renderer covers the derived leaf too; a null renderer adds nothing.
	Ref<RecordingEntityRenderer> leafRenderer = recorder("leaf", { &TestLeafEntity::getClassTypeInfo() }, &log);
	renderers->add(leafRenderer);
	renderers->add(nullptr);
	EXPECT_EQ(3u, renderers->get().size());
	EXPECT_EQ(leafRenderer.ptr(), renderers->find(TestDerivedLeafEntity::getClassTypeInfo()));
}

// A group inside a spatial group inside a group: every leaf, depth first, in child order.
TEST(WorldContextTest, RendersTheTreeDepthFirstIntoItsRenderContext)
{
	Log log;
	Ref<WorldEntityRenderers> renderers = new WorldEntityRenderers();
	renderers->add(new GroupEntityRenderer());
	renderers->add(recorder("leaf", { &TestLeafEntity::getClassTypeInfo() }, &log));

	Ref<GroupEntity> root = new GroupEntity();
	root->addEntity(new TestLeafEntity(1));
	Ref<SpatialGroupEntity> spatial = new SpatialGroupEntity(test::translation(5, 0, 0));
	Ref<GroupEntity> inner = new GroupEntity();
	inner->addEntity(new TestLeafEntity(2));
	inner->addEntity(new TestDerivedLeafEntity(3));
	spatial->addEntity(inner);
	spatial->addEntity(new TestLeafEntity(4));
	root->addEntity(spatial);
	root->addEntity(new TestOtherEntity());
	root->addEntity(nullptr);
	root->addEntity(new TestLeafEntity(5));

	Ref<WorldContext> context = new WorldContext(nullptr, renderers);
	Ref<WorldRenderView> view = new WorldRenderView();
	context->render(view, root);
	context->render(view, nullptr);
	EXPECT_EQ((Log{ "leaf 1", "leaf 2", "leaf 3", "leaf 4", "leaf 5" }), log);

	// The blocks the leaves queued draw in the same order.
	render::RenderContext* renderContext = context->getRenderContext();
	ASSERT_NE(nullptr, renderContext);
	EXPECT_EQ(5u, renderContext->getQueuedCount(render::RqOverlay));
	Ref<test::RecordingRenderView> renderView = new test::RecordingRenderView();
	renderContext->render(renderView, render::RqOpaque | render::RqAlphaBlend | render::RqOverlay);
	EXPECT_EQ((std::vector<float>{ 1, 2, 3, 4, 5 }), renderView->clears());

	// Flush reaches every renderer once, in order of addition: the group renderer records nothing.
	log.clear();
	context->flush(view);
	EXPECT_EQ((Log{ "leaf flush" }), log);

	root->destroy();
}

// The one-entry cache remembers a missing renderer too, and keeps what it found while renderers are added.
TEST(WorldContextTest, RemembersTheLastTypeAndItsRenderer)
{
	Log log;
	Ref<WorldEntityRenderers> renderers = new WorldEntityRenderers();
	Ref<WorldContext> context = new WorldContext(nullptr, renderers);
	Ref<WorldRenderView> view = new WorldRenderView();

	Ref<TestLeafEntity> first = new TestLeafEntity(1);
	Ref<TestLeafEntity> second = new TestLeafEntity(2);
	context->render(view, first);
	EXPECT_TRUE(log.empty());

	// Registered now, but the context still holds "no renderer" for the type it rendered last.
	renderers->add(recorder("leaf", { &TestLeafEntity::getClassTypeInfo() }, &log));
	context->render(view, second);
	EXPECT_TRUE(log.empty());

	// Another type in between makes it search again.
	context->render(view, Ref<TestOtherEntity>(new TestOtherEntity()));
	context->render(view, second);
	EXPECT_EQ((Log{ "leaf 2" }), log);

	// A later renderer for the same type is not seen until the type changes.
	renderers->add(recorder("late", { &TestLeafEntity::getClassTypeInfo() }, &log));
	context->render(view, first);
	context->render(view, Ref<TestOtherEntity>(new TestOtherEntity()));
	context->render(view, first);
	EXPECT_EQ((Log{ "leaf 2", "leaf 1", "late 1" }), log);
}

TEST(WorldContextTest, ContextWithoutRenderersDrawsNothing)
{
	Ref<WorldContext> context = new WorldContext(nullptr, nullptr);
	Ref<WorldRenderView> view = new WorldRenderView();
	context->render(view, Ref<TestLeafEntity>(new TestLeafEntity(1)));
	context->flush(view);
	EXPECT_EQ(0u, context->getRenderContext()->getQueuedCount(render::RqOverlay));
}

// The context keeps its owner alive until the context goes.
TEST(WorldContextTest, HoldsItsOwner)
{
	Ref<GroupEntity> owner = new GroupEntity();
	{
		Ref<WorldContext> context = new WorldContext(owner, new WorldEntityRenderers());
		EXPECT_EQ(2, owner->getReferenceCount());
	}
	EXPECT_EQ(1, owner->getReferenceCount());
}

}
}
