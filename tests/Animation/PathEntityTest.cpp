#include <vector>
#include "Animation/Path/PathEntity.h"
#include "Animation/Path/PathEntityData.h"
#include "Animation/Path/PathEntityFactory.h"
#include "Animation/Path/PathEntityRenderer.h"
#include "Animation/AnimationTestSupport.h"
#include "Common/RoundTrip.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityUpdate.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/IEntityRenderer.h"
#include "World/WorldContext.h"
#include "World/WorldEntityRenderers.h"
#include "World/WorldRenderView.h"

namespace korvane::animation::test
{
namespace
{

//! A spatial entity that notes where it was put, its updates and its destruction.
class RecordingEntity : public world::SpatialEntity
{
public:
	void destroy() override { ++destroyed; }
	void update(const world::EntityUpdate* update) override { deltaTimes.push_back(update->getDeltaTime()); }
	void setTransform(const Transform& transform) override { transforms.push_back(transform); }
	Aabb getBoundingBox() const override { return Aabb(Vector4(-1, -2, -3, 1), Vector4(1, 2, 3, 1)); }

	std::vector<Transform> transforms;
	std::vector<float> deltaTimes;
	int destroyed = 0;
};

//! Keys at 0 and 2 s from x = 0 to x = 2, turning from 0 to 0.5 rad about Y on the way.
TransformPath twoKeys()
{
	TransformPath path;
	TransformPath::Frame start;
	TransformPath::Frame end;
	end.position = Vector4(2, 0, 0, 1);
	end.orientation = Vector4(0.5f, 0, 0, 0);
	path.insert(0.0f, start);
	path.insert(2.0f, end);
	return path;
}

/*! The times the entity runs through with the given steps, and the inner entity's x there. Held at
 * its ends, the spline of the two keys leaves each with a tangent of 1 per unit of segment, so
 * x(u) = 2·(3u² − 2u³) + (u³ − 2u² + u) + (u³ − u²); looping, both keys are each other's
 * neighbours, the tangents vanish and x(u) = 2·(3u² − 2u³).
 */
struct Step
{
	float time;
	float x;
};

void expectRun(TimeMode mode, float deltaTime, std::initializer_list<Step> steps)
{
	Ref<RecordingEntity> inner = new RecordingEntity();
	const Transform own(Vector4(0, 5, 0, 0), aboutZ(float(M_PI) / 2.0f));
	Ref<PathEntity> entity = new PathEntity(own, twoKeys(), mode, inner);
	world::EntityUpdate update(deltaTime);
	int index = 0;
	for (const Step& step : steps)
	{
		entity->update(&update);
		EXPECT_NEAR(step.time, entity->getTime(), 1e-5f) << "mode " << mode << " step " << index;
		// Placed at the own transform composed with the path's frame: turned a quarter about Z,
		// the path's x becomes y.
		ASSERT_EQ(size_t(index + 1), inner->transforms.size());
		expectNear(Vector4(0, 5 + step.x, 0, 0), inner->transforms.back().getTranslation(), 1e-5f);
		++index;
	}
	EXPECT_EQ(steps.size(), inner->deltaTimes.size());
}

TEST(AnimationPathEntityTest, TimeModes)
{
	// Once: up to the last key, then held there with the direction at 0.
	expectRun(TmOnce, 0.5f, { { 0.5f, 0.40625f }, { 1.0f, 1.0f }, { 1.5f, 1.59375f }, { 2.0f, 2.0f }, { 2.0f, 2.0f }, { 2.0f, 2.0f } });
	// Loop: past the last key the time starts again at 0, the overshoot dropped.
	expectRun(TmLoop, 0.6f, { { 0.6f, 0.432f }, { 1.2f, 1.296f }, { 1.8f, 1.944f }, { 0.0f, 0.0f }, { 0.6f, 0.432f } });
	// Ping-pong: the end and the start reverse the direction.
	expectRun(TmPingPong, 0.8f, { { 0.8f, 0.752f }, { 1.6f, 1.696f }, { 2.0f, 2.0f }, { 1.2f, 1.248f }, { 0.4f, 0.304f }, { 0.0f, 0.0f },
		{ 0.8f, 0.752f } });
	// Manual: time stays at 0.
	expectRun(TmManual, 0.5f, { { 0.0f, 0.0f }, { 0.0f, 0.0f } });
}

TEST(AnimationPathEntityTest, PositionsAtChosenTimes)
{
	Ref<RecordingEntity> inner = new RecordingEntity();
	Ref<PathEntity> entity = new PathEntity(Transform(), twoKeys(), TmOnce, inner);
	// 2.0 is not past the end; 3.0 is, and stops there.
	const float xs[] = { 1.0f, 2.0f, 2.0f };
	for (int i = 0; i < 3; ++i)
	{
		world::EntityUpdate update(1.0f);
		entity->update(&update);
		expectNear(Vector4(xs[i], 0, 0, 0), inner->transforms.back().getTranslation(), 1e-5f);
		EXPECT_EQ(i < 2 ? 1.0f : 0.0f, entity->getTimeDirection());
	}
	// At the last key the frame is the key's: 0.5 rad about Y.
	expectNear(Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.5f), inner->transforms.back().getRotation(), 1e-5f);
}

TEST(AnimationPathEntityTest, PathWithoutKeysAndEntityWithout)
{
	Ref<RecordingEntity> inner = new RecordingEntity();
	const Transform own = translation(3, 2, 1);
	Ref<PathEntity> entity = new PathEntity(own, TransformPath(), TmLoop, inner);
	world::EntityUpdate update(0.25f);
	entity->update(&update);
	expectNear(own, inner->transforms.back());
	EXPECT_EQ(0.0f, entity->getTime());

	// Without an inner entity nothing moves, not even the time.
	Ref<PathEntity> empty = new PathEntity(own, twoKeys(), TmOnce, nullptr);
	empty->update(&update);
	EXPECT_EQ(0.0f, empty->getTime());
	EXPECT_TRUE(empty->getBoundingBox().empty());

	EXPECT_FALSE(entity->getBoundingBox().empty());
	expectNear(Vector4(1, 2, 3, 1), entity->getBoundingBox().mx);
	Transform transform;
	EXPECT_TRUE(entity->getTransform(transform));
	expectNear(own, transform);
	entity->setTransform(translation(0, 0, 9));
	entity->getTransform(transform);
	expectNear(translation(0, 0, 9), transform);

	entity->destroy();
	EXPECT_EQ(1, inner->destroyed);
	EXPECT_EQ(nullptr, entity->getEntity());
}

//! Builds the inner description as a group entity, which is not spatial.
class GroupFactory : public world::IEntityFactory
{
public:
	TypeSet getEntityTypes() const override { return { &world::NullEntityData::getClassTypeInfo() }; }

	Ref<world::Entity> createEntity(world::IEntityBuilder*, const world::EntityData&) const override { return new world::GroupEntity(); }
};

//! Builds the inner description as a null entity at the description's transform.
class NullFactory : public world::IEntityFactory
{
public:
	TypeSet getEntityTypes() const override { return { &world::NullEntityData::getClassTypeInfo() }; }

	Ref<world::Entity> createEntity(world::IEntityBuilder*, const world::EntityData& data) const override
	{
		return new world::NullEntity(checkedCast<world::SpatialEntityData>(&data)->getTransform());
	}
};

Ref<world::Entity> build(world::IEntityFactory* innerFactory, const PathEntityData* data)
{
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->addFactory(new PathEntityFactory());
	builder->addFactory(innerFactory);
	builder->begin(nullptr);
	Ref<world::Entity> entity = builder->create(data);
	builder->end();
	return entity;
}

TEST(AnimationPathEntityTest, DescriptionFactoryAndRoundTrip)
{
	Ref<PathEntityData> data = new PathEntityData();
	data->setName(L"Mover");
	data->setTransform(translation(1, 0, 0));
	data->getPath() = twoKeys();
	data->setTimeMode(TmPingPong);
	data->setEntityData(new world::NullEntityData());

	Ref<PathEntity> entity = checkedCast<PathEntity>(build(new NullFactory(), data));
	ASSERT_TRUE(entity);
	EXPECT_TRUE(checkedCast<world::NullEntity>(entity->getEntity()));
	EXPECT_EQ(TmPingPong, entity->getTimeMode());
	EXPECT_EQ(2u, entity->getPath().getKeys().size());

	// An inner entity that is not spatial: a path entity that does nothing.
	Ref<PathEntity> inert = checkedCast<PathEntity>(build(new GroupFactory(), data));
	ASSERT_TRUE(inert);
	EXPECT_EQ(nullptr, inert->getEntity());
	EXPECT_TRUE(inert->getBoundingBox().empty());

	for (bool xml : { false, true })
	{
		Ref<PathEntityData> read = korvane::test::roundTrip<PathEntityData>(data, xml);
		ASSERT_TRUE(read);
		EXPECT_EQ(L"Mover", read->getName());
		EXPECT_EQ(TmPingPong, read->getTimeMode());
		ASSERT_EQ(2u, read->getPath().getKeys().size());
		EXPECT_EQ(2.0f, read->getPath().getKeys()[1].T);
		EXPECT_TRUE(checkedCast<world::NullEntityData>(read->getEntityData()));
	}
}

//! Notes the entities it is asked to draw.
class RecordingRenderer : public world::IEntityRenderer
{
public:
	TypeSet getEntityTypes() const override { return { &world::NullEntity::getClassTypeInfo() }; }
	void render(world::WorldContext*, world::WorldRenderView*, world::Entity* entity) override { drawn.push_back(entity); }
	void flush(world::WorldContext*, world::WorldRenderView*) override {}

	std::vector<world::Entity*> drawn;
};

TEST(AnimationPathEntityTest, RendererDrawsTheInnerEntity)
{
	Ref<RecordingRenderer> recorder = new RecordingRenderer();
	Ref<world::WorldEntityRenderers> renderers = new world::WorldEntityRenderers();
	renderers->add(new PathEntityRenderer());
	renderers->add(recorder);
	Ref<world::WorldContext> context = new world::WorldContext(nullptr, renderers);
	Ref<world::WorldRenderView> view = new world::WorldRenderView();

	Ref<world::NullEntity> inner = new world::NullEntity(Transform());
	Ref<PathEntity> entity = new PathEntity(Transform(), twoKeys(), TmOnce, inner);
	context->render(view, entity);
	ASSERT_EQ(1u, recorder->drawn.size());
	EXPECT_EQ(inner.ptr(), recorder->drawn[0]);

	Ref<PathEntity> empty = new PathEntity(Transform(), twoKeys(), TmOnce, nullptr);
	context->render(view, empty);
	EXPECT_EQ(1u, recorder->drawn.size());
	EXPECT_EQ(world::IEntityRenderer::TypeSet{ &PathEntity::getClassTypeInfo() }, PathEntityRenderer().getEntityTypes());
}

}
}
