/*
 * Checks the trail behind a moving ball, from its points through the shader positions to the
 * drawing, and the entity that wraps another for a limited time. A trail collects points by
 * addPosition() and ages them by update(); the renderer turns a snapshot of them into positions
 * and queues the draw. The fakes note which thread locks the vertex buffer and which entities are
 * drawn, so the tests can tell building a frame from drawing it. The transient tests follow
 * transforms, updates and drawing through the wrapper to the entity inside, and its removal from
 * the group.
 */
#include <cstring>
#include <thread>
#include "Common/RenderFakes.h"
#include "Common/RoundTrip.h"
#include "Render/Context/RenderContext.h"
#include "Render/Resource/Shader.h"
#include "Render/VertexBuffer.h"
#include "Resource/ResourceManager.h"
#include "Shared/Entity/TrailEntity.h"
#include "Shared/Entity/TrailEntityData.h"
#include "Shared/Entity/TrailEntityRenderer.h"
#include "Shared/Entity/TransientEntity.h"
#include "Shared/Entity/TransientEntityRenderer.h"
#include "Shared/GameTypes.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/NullEntity.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"
#include "World/PostProcess/PostProcessFakes.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

//! A vertex buffer in memory that notes the threads that lock it.
class NotingVertexBuffer : public render::VertexBuffer
{
public:
	explicit NotingVertexBuffer(uint32_t size) : VertexBuffer(size), data(size) {}

	const TypeInfo& getTypeInfo() const override { return render::VertexBuffer::getClassTypeInfo(); }
	void destroy() override { ++destroyed; }
	// The range is ignored: the caller gets the start of the whole buffer, and the lock is noted
	// like a full one.
	void* lock(uint32_t, uint32_t) override { return lock(); }
	void* lock() override
	{
		// One entry per lock, so the list gives both the number of locks and the thread of each.
		lockers.push_back(std::this_thread::get_id());
		locked = true;
		return data.data();
	}
	void unlock() override { locked = false; }

	std::vector<uint8_t> data;
	std::vector<std::thread::id> lockers;
	bool locked = false;
	int32_t destroyed = 0;
};

//! The post-processing tests' render system, making noting vertex buffers.
class BufferRenderSystem : public korvane::test::NullRenderSystem
{
public:
	// Keeps the arguments for the test to check. Only the latest buffer is remembered, which is
	// enough for a renderer that makes one.
	Ref<render::VertexBuffer> createVertexBuffer(const render::VertexElements& elements, uint32_t bufferSize, bool dynamic) override
	{
		vertexElements = elements;
		this->dynamic = dynamic;
		buffer = new NotingVertexBuffer(bufferSize);
		return buffer;
	}

	Ref<NotingVertexBuffer> buffer;
	render::VertexElements vertexElements;
	// Starts as true, so a false found later must have come from the call.
	bool dynamic = true;
};

//! Notes every entity it is asked to draw.
class NotingRenderer : public world::IEntityRenderer
{
public:
	explicit NotingRenderer(const TypeInfo& type) : m_type(&type) {}
	TypeSet getEntityTypes() const override { return TypeSet{ m_type }; }
	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override { drawn.push_back(entity); }
	void flush(world::WorldContext*, world::WorldRenderView*) override {}

	// Plain pointers that are only compared; the test holds the entities while it looks at them.
	std::vector<world::Entity*> drawn;

private:
	const TypeInfo* m_type;
};

Ref<TrailEntity> trailWithShader(float minDistance = 0.1f)
{
	return new TrailEntity(resource::ResourceRef<render::Shader>(new render::Shader()), minDistance, 0.25f);
}

// Copies the snapshot out of its aligned array, so that the tests can use an ordinary vector.
std::vector<Vector4> pointsOf(const TrailEntity* trail)
{
	AlignedArray<Vector4> points;
	trail->getPoints(points);
	return std::vector<Vector4>(points.begin(), points.end());
}

}

TEST(TrailTest, AStillBallAddsOnePointThatAgesAway)
{
	Ref<TrailEntity> trail = trailWithShader();
	const Vector4 at(1.0f, 0.5f, 2.0f, 0.0f);
	world::EntityUpdate update(0.1f);
	// Five rounds of 0.1 s bring the point to an age of 0.5 s, which is not yet over the limit.
	// The repeated position is 0 away from the first, below the minimum distance of 0.1, so no
	// second point is added.
	for (int32_t i = 0; i < 5; ++i)
	{
		trail->addPosition(at);
		trail->update(&update);
	}
	ASSERT_EQ(1u, pointsOf(trail).size());
	// The snapshot's newest point is the latest position, with w 0.
	EXPECT_EQ(Vector4(1.0f, 0.5f, 2.0f, 0.0f), pointsOf(trail)[0]);

	// Older than 0.5 s after the sixth update: gone.
	trail->update(&update);
	EXPECT_TRUE(pointsOf(trail).empty());
	// Updating a trail that is already empty has to be harmless.
	trail->update(&update);
	EXPECT_TRUE(pointsOf(trail).empty());
}

TEST(TrailTest, AFastBallAddsAPointEachStepUpToNineteen)
{
	Ref<TrailEntity> trail = trailWithShader();
	world::EntityUpdate update(1.0f / 60.0f);
	// Each step of 0.2 is beyond the minimum distance of 0.1, so each adds a point. Nineteen steps
	// take about 0.32 s, less than the 0.5 s a point lives, so it is the cap and not age that
	// drops the oldest.
	for (int32_t i = 0; i < 40; ++i)
	{
		trail->addPosition(Vector4(0.0f, 0.0f, 0.2f * float(i), 0.0f));
		trail->update(&update);
		EXPECT_EQ(std::min<size_t>(size_t(i) + 1, TrailEntity::MaxPoints), pointsOf(trail).size()) << i;
	}
	const std::vector<Vector4> points = pointsOf(trail);
	// Of the positions 0 to 39 the last 19 remain, so the oldest is number 39 - 19 + 1 = 21.
	EXPECT_FLOAT_EQ(0.2f * 21.0f, points.front().z);
	EXPECT_FLOAT_EQ(0.2f * 39.0f, points.back().z);

	// A move shorter than the minimum distance only moves the head.
	trail->addPosition(Vector4(0.0f, 0.0f, 0.2f * 39.0f + 0.05f, 0.0f));
	EXPECT_EQ(size_t(TrailEntity::MaxPoints), pointsOf(trail).size());
	EXPECT_FLOAT_EQ(0.2f * 39.0f + 0.05f, pointsOf(trail).back().z);
}

TEST(TrailTest, ThePositionsForTheShader)
{
	Vector4 positions[TrailEntityRenderer::PositionCount];
	AlignedArray<Vector4> points;
	points.push_back(Vector4(0.0f, 0.0f, 0.0f, 0.2f));
	// One point gives no direction, so there is nothing to build and the caller must not draw.
	EXPECT_FALSE(TrailEntityRenderer::buildPositions(points, positions));

	// A straight run, then a right angle, then doubling back; the oldest point is 0.25 s old.
	points.clear();
	// On input w is the age of a point; in the built positions it is the factor that depends on
	// the turn at that point.
	points.push_back(Vector4(0.0f, 0.0f, 0.0f, 0.25f));
	points.push_back(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
	points.push_back(Vector4(0.0f, 0.0f, 2.0f, 0.0f));
	points.push_back(Vector4(1.0f, 0.0f, 2.0f, 0.0f));
	points.push_back(Vector4(0.0f, 0.0f, 2.0f, 0.0f));
	ASSERT_TRUE(TrailEntityRenderer::buildPositions(points, positions));
	// Halfway through its life the oldest point is halfway to the next.
	EXPECT_FLOAT_EQ(0.5f, positions[0].z);
	// The factor falls as the turn gets sharper: 1 where the run goes straight on, 0.5 at the
	// right angle, 0 where it doubles back.
	EXPECT_FLOAT_EQ(1.0f, positions[1].w);
	EXPECT_NEAR(0.5f, positions[2].w, 1e-6f);
	EXPECT_NEAR(0.0f, positions[3].w, 1e-6f);
	// The oldest takes the next one's factor, the newest 1; the rest repeat the newest with w 0.
	EXPECT_FLOAT_EQ(positions[1].w, positions[0].w);
	EXPECT_EQ(Vector4(0.0f, 0.0f, 2.0f, 1.0f), positions[4]);
	for (uint32_t k = 5; k < TrailEntityRenderer::PositionCount; ++k)
		EXPECT_EQ(Vector4(0.0f, 0.0f, 2.0f, 0.0f), positions[k]) << k;

	// With two points the first gets the factor 0 copied from the newest before that is set.
	points.clear();
	points.push_back(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	points.push_back(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
	ASSERT_TRUE(TrailEntityRenderer::buildPositions(points, positions));
	// The array still holds the previous case, where positions[1].w was 1, so a 0 here can't be a
	// leftover.
	EXPECT_EQ(0.0f, positions[0].w);
	EXPECT_EQ(1.0f, positions[1].w);
}

TEST(TrailTest, TheStripIsWrittenWhereFramesAreDrawnNotWhereTheyAreBuilt)
{
	Ref<BufferRenderSystem> renderSystem = new BufferRenderSystem();
	Ref<TrailEntityRenderer> renderer = new TrailEntityRenderer(renderSystem);
	ASSERT_TRUE(renderSystem->buffer);
	// 40 vertices of two 4-byte floats each, 320 bytes in all.
	EXPECT_EQ(40u * 8u, renderSystem->buffer->getBufferSize());
	EXPECT_FALSE(renderSystem->dynamic);
	ASSERT_EQ(1u, renderSystem->vertexElements.size());
	EXPECT_EQ(render::DtFloat2, renderSystem->vertexElements[0].type);
	EXPECT_EQ(render::DuPosition, renderSystem->vertexElements[0].usage);
	// Creating the renderer makes the buffer but doesn't fill it. That waits until a frame is
	// drawn.
	EXPECT_TRUE(renderSystem->buffer->lockers.empty());

	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(renderer);
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, renderers);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();
	render::RenderContext* renderContext = worldContext->getRenderContext();

	// Nothing is drawn without a loaded shader or with a single point.
	Ref<TrailEntity> unloaded = new TrailEntity(resource::ResourceRef<render::Shader>(), 0.1f, 0.1f);
	// This trail has two points, enough to draw, so the shader is the only thing it lacks.
	unloaded->addPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	unloaded->addPosition(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
	worldContext->render(view, unloaded);
	Ref<TrailEntity> trail = trailWithShader();
	trail->addPosition(Vector4(0.0f, 0.0f, 0.0f, 0.0f));
	worldContext->render(view, trail);
	// Both queues are summed, so neither the upload nor the draw may have been queued for the two
	// trails.
	EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqOpaque) + renderContext->getQueuedCount(render::RqAlphaBlend));

	trail->addPosition(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
	worldContext->render(view, trail);
	// The opaque entry is the one that writes the strip and the alpha blend entry draws the trail.
	// Opaque is there only until the strip has been written.
	EXPECT_EQ(1u, renderContext->getQueuedCount(render::RqOpaque));
	EXPECT_EQ(1u, renderContext->getQueuedCount(render::RqAlphaBlend));
	// Building the frame locked nothing.
	EXPECT_TRUE(renderSystem->buffer->lockers.empty());

	// A second thread stands in for the one that draws, so that its id differs from that of the
	// thread which built the frame.
	std::thread drawing([&] {
		Ref<korvane::test::NullRenderView> renderView = new korvane::test::NullRenderView();
		renderContext->render(renderView, render::RqOpaque | render::RqAlphaBlend);
	});
	// The id has to be read before join(); after that the thread object no longer stands for a
	// thread and returns an empty id.
	const std::thread::id drawer = drawing.get_id();
	drawing.join();
	// Empties the queues, so that the counts below belong to the next frame alone.
	renderContext->flush();
	ASSERT_EQ(1u, renderSystem->buffer->lockers.size());
	EXPECT_EQ(drawer, renderSystem->buffer->lockers[0]);
	EXPECT_FALSE(renderSystem->buffer->locked);
	EXPECT_TRUE(renderer->isUploaded());

	// Vertex k holds (+1 for even k, -1 for odd, k / 2).
	const float* vertices = reinterpret_cast<const float*>(renderSystem->buffer->data.data());
	// Two vertices share each position index and lie on opposite sides of it. For example k = 4
	// gives (1, 2) and k = 5 gives (-1, 2).
	for (uint32_t k = 0; k < TrailEntityRenderer::VertexCount; ++k)
	{
		EXPECT_EQ(k % 2 == 0 ? 1.0f : -1.0f, vertices[k * 2]) << k;
		EXPECT_EQ(float(k / 2), vertices[k * 2 + 1]) << k;
	}

	// Written once: later frames only queue the draw.
	worldContext->render(view, trail);
	EXPECT_EQ(0u, renderContext->getQueuedCount(render::RqOpaque));
	EXPECT_EQ(1u, renderContext->getQueuedCount(render::RqAlphaBlend));
	Ref<korvane::test::NullRenderView> renderView = new korvane::test::NullRenderView();
	renderContext->render(renderView, render::RqOpaque | render::RqAlphaBlend);
	// Still the one lock from the first frame: drawing again didn't write the strip a second time.
	EXPECT_EQ(1u, renderSystem->buffer->lockers.size());
	renderContext->flush();
}

TEST(TrailTest, TheDescriptionMakesATrailWithItsShaderBound)
{
	registerGameTypes();
	Ref<TrailEntityData> data = new TrailEntityData();
	data->m_shader = Guid(L"{31111111-2222-3333-4444-555555555555}");
	data->m_minDistance = 0.3f;
	data->m_breakDistance = 2.0f;
	data->m_width = 0.4f;
	// Once in binary and once as XML. The values are compared exactly, so the XML text must keep
	// enough digits to give back the same float.
	for (bool xml : { false, true })
	{
		Ref<TrailEntityData> read = korvane::test::roundTrip<TrailEntityData>(data, xml);
		ASSERT_TRUE(read) << xml;
		EXPECT_EQ(data->m_shader.getGuid(), read->m_shader.getGuid());
		EXPECT_EQ(0.3f, read->m_minDistance);
		EXPECT_EQ(2.0f, read->m_breakDistance);
		EXPECT_EQ(0.4f, read->m_width);
	}
	// The base description's name is not stored.
	EXPECT_EQ(std::string::npos, korvane::test::writeXml(data).find("<name"));

	Ref<resource::ResourceManager> resourceManager = new resource::ResourceManager();
	// The manager has no factories, so the shader can't be made. The trail is still created, just
	// without a usable shader.
	Ref<TrailEntity> trail = data->createEntity(resourceManager);
	ASSERT_TRUE(trail);
	EXPECT_EQ(0.4f, trail->getWidth());
	// No shader asset stands behind the GUID, so nothing of it is drawn.
	EXPECT_FALSE(trail->getShader().validate());
	// Without a resource manager there is no entity at all, unlike the case above.
	EXPECT_FALSE(data->createEntity(nullptr));
}

TEST(TransientTest, TheWrappedEntityLivesUntilItsTimeIsUp)
{
	Ref<world::GroupEntity> group = new world::GroupEntity();
	Ref<world::NullEntity> inner = new world::NullEntity(Transform(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::identity()));
	// The transient gets the group as well as the wrapped entity, because it takes itself out of
	// the group when its time is up.
	Ref<TransientEntity> transient = new TransientEntity(group, inner, 0.25f);
	group->addEntity(transient);

	Transform at;
	ASSERT_TRUE(transient->getTransform(at));
	EXPECT_EQ(Vector4(1.0f, 2.0f, 3.0f, 0.0f), at.getTranslation());
	// The transform is set on the wrapper and read from the inner entity, to show that it is
	// passed on and not kept.
	transient->setTransform(Transform(Vector4(4.0f, 0.0f, 0.0f, 0.0f), Quaternion::identity()));
	inner->getTransform(at);
	EXPECT_EQ(Vector4(4.0f, 0.0f, 0.0f, 0.0f), at.getTranslation());

	world::EntityUpdate update(0.1f);
	// The lifetime goes 0.25, 0.15, 0.05, -0.05, so it is still in the group after two updates and
	// runs out in the third.
	group->update(&update);
	group->update(&update);
	EXPECT_EQ(1u, group->getEntities().size());
	group->update(&update);
	// Removed after the update in which the lifetime ran out; the removal waits for the group's pass.
	EXPECT_EQ(0u, group->getEntities().size());
	EXPECT_LE(transient->getLifetime(), 0.0f);

	// A lifetime of 0 ends at the first update, and the wrapped entity is still updated once.
	Ref<BoxMeshEntity> box = new BoxMeshEntity(Transform::identity(), Aabb(Vector4(-1.0f, -1.0f, -1.0f, 1.0f), Vector4(1.0f, 1.0f, 1.0f, 1.0f)));
	Ref<TransientEntity> brief = new TransientEntity(group, box, 0.0f);
	group->addEntity(brief);
	EXPECT_EQ(box->getBoundingBox().mx, brief->getBoundingBox().mx);
	// Updated directly and not through the group. No pass is running, so the removal takes effect
	// at once.
	brief->update(&update);
	EXPECT_EQ(1, box->updates);
	EXPECT_EQ(0u, group->getEntities().size());
}

TEST(TransientTest, TheRendererDrawsTheWrappedEntityThroughItsOwnRenderer)
{
	BoxMeshEntity::getClassTypeInfo();
	Ref<NotingRenderer> boxes = new NotingRenderer(BoxMeshEntity::getClassTypeInfo());
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	// Both renderers are needed: the first only unwraps, and the context then looks up the
	// renderer for the type inside.
	renderers->add(new TransientEntityRenderer());
	renderers->add(boxes);
	Ref<world::WorldContext> worldContext = new world::WorldContext(nullptr, renderers);

	Ref<world::GroupEntity> group = new world::GroupEntity();
	Ref<BoxMeshEntity> box = new BoxMeshEntity(Transform::identity(), Aabb());
	Ref<TransientEntity> inner = new TransientEntity(group, box, 1.0f);
	Ref<TransientEntity> outer = new TransientEntity(group, inner, 1.0f);
	// Two wrappers deep, so the transient renderer is entered twice before the box is reached. The
	// box must be noted once and the wrappers not at all.
	worldContext->render(nullptr, outer);
	EXPECT_EQ(std::vector<world::Entity*>{ box.ptr() }, boxes->drawn);

	// A wrapped entity whose type has no renderer draws nothing.
	Ref<TransientEntity> plain = new TransientEntity(group, new world::NullEntity(Transform::identity()), 1.0f);
	worldContext->render(nullptr, plain);
	// Still the one box from before.
	EXPECT_EQ(1u, boxes->drawn.size());
	// A null entity has to be accepted and ignored.
	TransientEntityRenderer().render(worldContext, nullptr, nullptr);
}

}
