/*
 * Exercises the entity builder together with its factories: how a description finds its factory,
 * how nested and external descriptions turn into entity trees, and which failures end in null and
 * a log line. The tests add factories, call begin with a manager or null, create entities and call
 * end; lookups by description work between begin and end. Recording factories and a map-backed
 * database let the tests count calls and notice changes to shared objects. The teardown test reads
 * the order of release from a list that destructors append to.
 */
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Database/Database.h"
#include "World/Entity/DirectionalLightEntity.h"
#include "World/Entity/DirectionalLightEntityData.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/ExternalEntityData.h"
#include "World/Entity/ExternalSpatialEntityData.h"
#include "World/Entity/GroupEntity.h"
#include "World/Entity/GroupEntityData.h"
#include "World/Entity/NullEntity.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/PointLightEntity.h"
#include "World/Entity/PointLightEntityData.h"
#include "World/Entity/SpatialGroupEntity.h"
#include "World/Entity/SpatialGroupEntityData.h"
#include "World/Entity/WorldEntityFactory.h"
#include "World/WorldTestSupport.h"

namespace korvane::world
{
namespace
{

using test::expectNear;
using test::translation;

// A spatial description that some factory turns into an entity without a placement.
class PlainEntityData : public SpatialEntityData
{
	KORVANE_RTTI_CLASS;
};

// Derives from Entity directly and has no transform, although its description is spatial. The
// spatial group test needs this mismatch.
class PlainEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	void update(const EntityUpdate*) override {}
};

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.world.PlainEntityData", 0, PlainEntityData, SpatialEntityData)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.PlainEntity", PlainEntity, Entity)

//! Accepts the types a test gives and answers a new plain entity (or null), counting its calls.
class RecordingFactory : public IEntityFactory
{
public:
	// With fail set, createEntity still counts the call but answers null, which leads the builder
	// to its "Unable to create" error rather than "Unable to find".
	RecordingFactory(TypeSet types, bool fail = false) : m_types(std::move(types)), m_fail(fail) {}

	TypeSet getEntityTypes() const override { return m_types; }

	Ref<Entity> createEntity(IEntityBuilder*, const EntityData&) const override
	{
		++calls;
		return m_fail ? nullptr : new PlainEntity();
	}

	// Mutable because createEntity is const in the interface and still has to count.
	mutable int32_t calls = 0;

private:
	TypeSet m_types;
	bool m_fail;
};

/*! A database whose read-only getter hands out the same stored object every time, so that any
 * change made to what it hands out would show.
 */
class SharedObjectDatabase : public db::Database
{
public:
	// An unknown GUID answers null, which the test of unusable external descriptions relies on for
	// its missing object.
	Ref<ISerializable> getObjectReadOnly(const Guid& guid) override
	{
		auto it = objects.find(guid);
		return it != objects.end() ? it->second : nullptr;
	}

	std::map<Guid, Ref<ISerializable>> objects;
};

// Fills the GUID with bytes counting up from the seed: 1 gives 1, 2, 3 and so on, 2 gives 2, 3, 4.
// Equal seeds give equal GUIDs, so a test can name the same object twice, and different seeds
// differ in every byte.
Guid guidOf(uint8_t seed)
{
	uint8_t bytes[Guid::Size];
	for (uint32_t i = 0; i < Guid::Size; ++i)
		bytes[i] = uint8_t(seed + i);
	return Guid(bytes);
}

const TypeInfo& spatialDataType() { return SpatialEntityData::getClassTypeInfo(); }
const TypeInfo& nullDataType() { return NullEntityData::getClassTypeInfo(); }

TEST(EntityBuilderTest, NearestAcceptedTypeWinsAndFirstAddedOnATie)
{
	Ref<RecordingFactory> a = new RecordingFactory({ &spatialDataType() });
	// Names the null description's own type, so no other factory can be nearer for it.
	Ref<RecordingFactory> b = new RecordingFactory({ &nullDataType() });
	Ref<RecordingFactory> c = new RecordingFactory({ &spatialDataType() });
	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(a);
	builder->addFactory(b);
	builder->addFactory(c);
	builder->begin(nullptr);

	Ref<NullEntityData> nullData = new NullEntityData();
	EXPECT_NE(nullptr, builder->create(nullData).ptr());
	EXPECT_EQ(0, a->calls);
	EXPECT_EQ(1, b->calls);

	// No factory names this type itself. Both a and c accept its direct base, one step up, so they
	// tie and the order of adding decides for a.
	Ref<PlainEntityData> plainData = new PlainEntityData();
	EXPECT_NE(nullptr, builder->create(plainData).ptr());
	EXPECT_EQ(1, a->calls);
	EXPECT_EQ(0, c->calls);

	// Once A is gone, C is the nearest for the plain description.
	builder->end();
	// The set of factories is changed between two builds, after end and before the next begin.
	builder->removeFactory(a);
	builder->begin(nullptr);
	builder->create(plainData);
	EXPECT_EQ(1, c->calls);
	builder->end();
}

namespace
{

//! What an entity or a factory of the teardown test notes as it is released.
std::vector<std::string> s_released;

//! Stands for an entity that holds something of a system its factory was given (a sound channel).
class HoldingEntity : public Entity
{
	KORVANE_RTTI_CLASS;

public:
	// Both destructors of the teardown test append to the same list, so its order is the order of
	// release.
	~HoldingEntity() override { s_released.push_back("entity"); }

	void update(const EntityUpdate*) override {}
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.world.HoldingEntity", HoldingEntity, Entity)

//! Stands for a factory that holds a system (the sound system) for the entities it makes.
class HoldingFactory : public IEntityFactory
{
public:
	~HoldingFactory() override { s_released.push_back("factory"); }

	TypeSet getEntityTypes() const override { return { &nullDataType() }; }

	Ref<Entity> createEntity(IEntityBuilder*, const EntityData&) const override { return new HoldingEntity(); }
};

}

// The manager of the last build is kept after end, with its entities; whether the builder is
// cleared or released, those entities go before the factories and the systems they hold.
TEST(EntityBuilderTest, TheLastBuildsEntitiesGoBeforeTheFactories)
{
	for (const bool clear : { true, false })
	{
		s_released.clear();
		Ref<EntityBuilder> builder = new EntityBuilder();
		builder->addFactory(new HoldingFactory());
		// The test keeps no reference to the manager, so the builder's hold on it decides how long
		// it lives.
		builder->begin(new EntityManager());
		// The returned reference ends with this statement and the entity lives on through the
		// manager. Keeping it in a local would delay its release past that of the factory and
		// upset the expected order.
		ASSERT_TRUE(builder->create(Ref<NullEntityData>(new NullEntityData())));
		builder->end();
		EXPECT_TRUE(s_released.empty()) << clear;

		if (clear)
		{
			builder->clear();
			// The factories are gone from the builder too.
			test::LogCapture errors;
			builder->begin(nullptr);
			EXPECT_FALSE(builder->create(Ref<NullEntityData>(new NullEntityData())));
			builder->end();
			// With no factory left, the lookup fails and logs its single line.
			EXPECT_EQ(1u, errors.lines().size());
		}
		// Drops the last reference and so destroys the builder. The expected list holds each name
		// once, so both ways of teardown must release the entity and the factory exactly once, the
		// entity first.
		builder = nullptr;
		EXPECT_EQ((std::vector<std::string>{ "entity", "factory" }), s_released) << clear;
	}
}

TEST(EntityBuilderTest, FailuresLogOneLineAndAnswerNull)
{
	Ref<EntityBuilder> builder = new EntityBuilder();
	// Accepts null descriptions but fails to build them, so the test reaches both errors: no
	// factory for the group, and a factory without a result for the null entity.
	builder->addFactory(new RecordingFactory({ &nullDataType() }, true));
	builder->begin(nullptr);

	test::LogCapture errors;
	// A null description is not an error: it answers null and logs nothing.
	EXPECT_EQ(nullptr, builder->create(nullptr).ptr());
	EXPECT_TRUE(errors.lines().empty());

	Ref<GroupEntityData> groupData = new GroupEntityData();
	EXPECT_EQ(nullptr, builder->create(groupData).ptr());
	Ref<NullEntityData> nullData = new NullEntityData();
	EXPECT_EQ(nullptr, builder->create(nullData).ptr());
	EXPECT_EQ((std::vector<std::wstring>{
		L"Unable to find entity factory for \"korvane.world.GroupEntityData\"",
		L"Unable to create entity from \"korvane.world.NullEntityData\"" }), errors.lines());
	// A failed create leaves no entry behind for its description.
	EXPECT_EQ(nullptr, builder->get(nullData).ptr());
	builder->end();
}

TEST(EntityBuilderTest, SameDescriptionTwiceMakesTwoEntitiesAndEndForgetsThem)
{
	Ref<EntityBuilder> builder = new EntityBuilder();
	// No database is needed, since no external description is built here.
	builder->addFactory(new WorldEntityFactory(nullptr));
	Ref<EntityManager> manager = new EntityManager();
	builder->begin(manager);
	Ref<NullEntityData> data = new NullEntityData();
	data->setName(L"Camera");
	Ref<Entity> first = builder->create(data);
	Ref<Entity> second = builder->create(data);
	ASSERT_TRUE(first && second);
	EXPECT_NE(first.ptr(), second.ptr());
	// The lookup by description answers the latest entity, as the second create replaces the
	// first. The manager's lookup by name below goes the other way and answers the entity
	// registered first.
	EXPECT_EQ(second.ptr(), builder->get(data).ptr());
	// Both are registered: they are different entities under the same name.
	EXPECT_EQ(2, manager->getEntityCount(NullEntity::getClassTypeInfo()));
	EXPECT_EQ(first.ptr(), manager->getEntity(NullEntity::getClassTypeInfo(), L"Camera").ptr());
	builder->end();
	EXPECT_EQ(nullptr, builder->get(data).ptr());
}

// A scene-like tree, read back from both object forms, builds into the matching entity tree.
TEST(WorldEntityFactoryTest, BuildsEveryKindFromBothObjectForms)
{
	for (const bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		// The tree has five descriptions: a root group holding a camera and a spatial group, which
		// in turn holds a sun and a lamp. Only the root and the camera are named, which matters
		// for the lookups at the end.
		Ref<GroupEntityData> root = new GroupEntityData();
		root->setName(L"Root");
		Ref<NullEntityData> camera = new NullEntityData();
		camera->setName(L"Camera");
		camera->setTransform(translation(0, 2, -5));
		Ref<SpatialGroupEntityData> lights = new SpatialGroupEntityData();
		lights->setTransform(translation(1, 0, 0));
		Ref<DirectionalLightEntityData> sun = new DirectionalLightEntityData();
		sun->setSunColor(Vector4(1, 0.5f, 0.25f, 0));
		Ref<PointLightEntityData> lamp = new PointLightEntityData();
		lamp->setTransform(translation(3, 1, 0));
		lamp->setRange(4.0f);
		lamp->setRandomFlicker(0.5f);
		lights->getEntityData().push_back(sun);
		lights->getEntityData().push_back(lamp);
		root->getEntityData().push_back(camera);
		root->getEntityData().push_back(lights);

		// The build below uses what was read back, so a value lost in writing or reading shows up
		// in the entities.
		Ref<GroupEntityData> read = test::roundTrip<GroupEntityData>(root, xml);
		ASSERT_TRUE(read);

		Ref<EntityBuilder> builder = new EntityBuilder();
		builder->addFactory(new WorldEntityFactory(nullptr));
		Ref<EntityManager> manager = new EntityManager();
		builder->begin(manager);
		Ref<GroupEntity> group = checkedCast<GroupEntity>(builder->create(read));
		builder->end();
		ASSERT_TRUE(group);
		ASSERT_EQ(2u, group->getEntities().size());

		// Children keep the order of their descriptions, so index 0 is the camera and index 1 the
		// group of lights.
		Ref<NullEntity> cameraEntity = checkedCast<NullEntity>(Ref<Entity>(group->getEntities()[0]));
		ASSERT_TRUE(cameraEntity);
		EXPECT_EQ(cameraEntity.ptr(), manager->getEntity(NullEntity::getClassTypeInfo(), L"Camera").ptr());
		Transform cameraTransform;
		cameraEntity->getTransform(cameraTransform);
		expectNear(Vector4(0, 2, -5, 0), cameraTransform.getTranslation());

		Ref<SpatialGroupEntity> lightGroup = checkedCast<SpatialGroupEntity>(Ref<Entity>(group->getEntities()[1]));
		ASSERT_TRUE(lightGroup);
		ASSERT_EQ(2u, lightGroup->getEntities().size());
		Ref<DirectionalLightEntity> sunEntity = checkedCast<DirectionalLightEntity>(Ref<Entity>(lightGroup->getEntities()[0]));
		Ref<PointLightEntity> lampEntity = checkedCast<PointLightEntity>(Ref<Entity>(lightGroup->getEntities()[1]));
		ASSERT_TRUE(sunEntity && lampEntity);
		expectNear(Vector4(1, 0.5f, 0.25f, 0), sunEntity->getSunColor());
		// The base colour was not set above, so this is the default, unchanged by the round trip
		// and the factory.
		expectNear(Vector4(0.5f, 0.5f, 0.5f, 0), sunEntity->getBaseColor());
		EXPECT_EQ(4.0f, lampEntity->getRange());
		EXPECT_EQ(0.5f, lampEntity->getRandomFlicker());
		// The box is in the lamp's own space: a range of 4 puts the corner at 4 on each axis. With
		// the lamp's position (3, 1, 0) added it would be at (7, 5, 4).
		expectNear(Vector4(4, 4, 4, 1), lampEntity->getBoundingBox().mx);

		// Every built entity is registered, the unnamed ones under the empty name.
		RefArray<Entity> all;
		// Asking for the base type collects the derived ones too: root, camera, light group, sun
		// and lamp.
		EXPECT_EQ(5, manager->getEntitiesOf(Entity::getClassTypeInfo(), all));
		// Three entities share the empty name; the type in the query picks out the lamp.
		EXPECT_EQ(lampEntity.ptr(), manager->getEntity(PointLightEntity::getClassTypeInfo(), L"").ptr());
		group->destroy();
	}
}

TEST(WorldEntityFactoryTest, SpatialGroupDropsChildrenThatAreNotSpatial)
{
	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(nullptr));
	// Needed so that the plain description does build. Its entity is then dropped for not being
	// spatial, not for want of a factory.
	builder->addFactory(new RecordingFactory({ &PlainEntityData::getClassTypeInfo() }));
	Ref<SpatialGroupEntityData> groupData = new SpatialGroupEntityData();
	groupData->getEntityData().push_back(new PlainEntityData());
	groupData->getEntityData().push_back(new NullEntityData());
	// A null child is skipped like the plain one, so one of the three children remains.
	groupData->getEntityData().push_back(nullptr);
	builder->begin(nullptr);
	Ref<SpatialGroupEntity> group = checkedCast<SpatialGroupEntity>(builder->create(groupData));
	builder->end();
	ASSERT_TRUE(group);
	ASSERT_EQ(1u, group->getEntities().size());
	EXPECT_TRUE(checkedCast<NullEntity>(group->getEntities()[0]));
}

TEST(WorldEntityFactoryTest, ExternalDescriptionsResolveThroughTheDatabase)
{
	Ref<SharedObjectDatabase> database = new SharedObjectDatabase();
	Ref<NullEntityData> stored = new NullEntityData();
	stored->setName(L"Marker");
	stored->setTransform(translation(7, 7, 7));
	database->objects[guidOf(1)] = stored;

	Ref<ExternalSpatialEntityData> external = new ExternalSpatialEntityData();
	external->setTransform(translation(1, 2, 3));
	external->getGuid() = guidOf(1);
	Ref<ExternalEntityData> plainExternal = new ExternalEntityData();
	plainExternal->getGuid() = guidOf(1);

	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(database));
	Ref<EntityManager> manager = new EntityManager();
	builder->begin(manager);
	Ref<NullEntity> placed = checkedCast<NullEntity>(builder->create(external));
	ASSERT_TRUE(placed);
	Transform transform;
	placed->getTransform(transform);
	// The external transform replaces the stored one and is not added to it: (1, 2, 3), where a
	// sum with (7, 7, 7) would give (8, 9, 10).
	expectNear(Vector4(1, 2, 3, 0), transform.getTranslation());
	// The database's object is left as it was: the builder placed a copy.
	expectNear(Vector4(7, 7, 7, 0), stored->getTransform().getTranslation());
	// The entity was built from a placed copy, yet the external description the caller passed
	// finds it.
	EXPECT_EQ(placed.ptr(), builder->get(external).ptr());

	Ref<NullEntity> unplaced = checkedCast<NullEntity>(builder->create(plainExternal));
	ASSERT_TRUE(unplaced);
	unplaced->getTransform(transform);
	expectNear(Vector4(7, 7, 7, 0), transform.getTranslation());
	// Without a transform to apply, the stored object itself is built, so it also serves as a key
	// for the lookup.
	EXPECT_EQ(unplaced.ptr(), builder->get(stored).ptr());
	builder->end();

	// Registered once each, under the resolved description's name.
	EXPECT_EQ(2, manager->getEntityCount(NullEntity::getClassTypeInfo()));
	// Both entities take the name of the stored description, and the first one registered answers
	// for it.
	EXPECT_EQ(placed.ptr(), manager->getEntity(NullEntity::getClassTypeInfo(), L"Marker").ptr());
}

TEST(WorldEntityFactoryTest, ExternalWithoutUsableObjectBuildsNothing)
{
	Ref<SharedObjectDatabase> database = new SharedObjectDatabase();
	database->objects[guidOf(2)] = new GroupEntityData();  // not spatial
	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(database));
	builder->begin(nullptr);

	// Three ways to fail: a GUID left as constructed, a stored object of the wrong kind for a
	// placed reference, and a GUID the database does not hold.
	Ref<ExternalEntityData> invalid = new ExternalEntityData();
	Ref<ExternalSpatialEntityData> wrongKind = new ExternalSpatialEntityData();
	wrongKind->getGuid() = guidOf(2);
	Ref<ExternalEntityData> missing = new ExternalEntityData();
	missing->getGuid() = guidOf(3);

	test::LogCapture errors;
	EXPECT_EQ(nullptr, builder->create(invalid).ptr());
	EXPECT_EQ(nullptr, builder->create(wrongKind).ptr());
	EXPECT_EQ(nullptr, builder->create(missing).ptr());
	// All three end alike, with one line that names the external description and not the object it
	// refers to.
	EXPECT_EQ((std::vector<std::wstring>{
		L"Unable to create entity from \"korvane.world.ExternalEntityData\"",
		L"Unable to create entity from \"korvane.world.ExternalSpatialEntityData\"",
		L"Unable to create entity from \"korvane.world.ExternalEntityData\"" }), errors.lines());
	builder->end();
}

TEST(WorldEntityFactoryTest, DescriptionThatContainsItselfFailsWithAnErrorLine)
{
	// Data can carry such a tree: the object forms keep shared references.
	Ref<GroupEntityData> loop = new GroupEntityData();
	loop->setName(L"Loop");
	loop->getEntityData().push_back(new NullEntityData());
	loop->getEntityData().push_back(loop);
	Ref<GroupEntityData> read = test::roundTrip<GroupEntityData>(loop, false);
	// The group holds a reference to itself, so its count would not reach zero on its own.
	// Emptying the list breaks the cycle and lets it be released.
	loop->getEntityData().clear();
	ASSERT_TRUE(read);
	ASSERT_EQ(2u, read->getEntityData().size());
	// Reading must give back the same object as its own child. A copy in its place would make a
	// finite tree and leave the check for cycles untested.
	ASSERT_EQ(read.ptr(), read->getEntityData()[1]);

	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(nullptr));
	builder->begin(nullptr);
	test::LogCapture errors;
	Ref<GroupEntity> group = checkedCast<GroupEntity>(builder->create(read));
	builder->end();
	// Breaks the same cycle in the object read back, ahead of an assertion that could leave the
	// test early.
	read->getEntityData().clear();

	ASSERT_TRUE(group);
	// The repeated description is refused, not the whole build: the outer group stands and keeps
	// the null entity, one child out of two.
	EXPECT_EQ(1u, group->getEntities().size());
	EXPECT_EQ((std::vector<std::wstring>{
		L"Building entity failed; description \"korvane.world.GroupEntityData\" \"Loop\" contains itself" }), errors.lines());
}

TEST(WorldEntityFactoryTest, TooDeepNestingFailsWithAnErrorLine)
{
	Ref<GroupEntityData> root = new GroupEntityData();
	GroupEntityData* walk = root;
	// Ten levels past the limit plus the root make MaxDepth + 11 nested groups, 267 with the limit
	// of 256 that the message names.
	for (uint32_t i = 0; i < EntityBuilder::MaxDepth + 10; ++i)
	{
		Ref<GroupEntityData> child = new GroupEntityData();
		walk->getEntityData().push_back(child);
		// The raw pointer stays valid after child goes out of scope, because the parent's list now
		// holds the description.
		walk = child;
	}
	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(nullptr));
	builder->begin(nullptr);
	test::LogCapture errors;
	Ref<Entity> entity = builder->create(root);
	builder->end();
	ASSERT_TRUE(entity);
	// One line, although 11 levels lie past the limit: the descent stops at the first group
	// refused, so those below it are not visited.
	EXPECT_EQ((std::vector<std::wstring>{
		L"Building entity failed; descriptions nest deeper than 256 levels at \"korvane.world.GroupEntityData\"" }), errors.lines());

	// The deepest group built is the one at the limit.
	uint32_t depth = 1;
	// Depth starts at 1 for the root and grows by one per step down. The walk ends at the group
	// without children, whose refused child was dropped, so depth is then the number of groups
	// built.
	for (Ref<GroupEntity> group = checkedCast<GroupEntity>(entity); group && !group->getEntities().empty(); ++depth)
		group = checkedCast<GroupEntity>(Ref<Entity>(group->getEntities()[0]));
	EXPECT_EQ(EntityBuilder::MaxDepth, depth);
}

TEST(WorldEntityFactoryTest, ExternalThatRefersBackToItselfFailsWithAnErrorLine)
{
	Ref<SharedObjectDatabase> database = new SharedObjectDatabase();
	Ref<ExternalEntityData> self = new ExternalEntityData();
	self->getGuid() = guidOf(4);
	database->objects[guidOf(4)] = self;
	// A separate object with the same GUID: resolving it leads to the stored description, which is
	// a valid step, and resolving that one leads back to itself.
	Ref<ExternalEntityData> entry = new ExternalEntityData();
	entry->getGuid() = guidOf(4);

	Ref<EntityBuilder> builder = new EntityBuilder();
	builder->addFactory(new WorldEntityFactory(database));
	builder->begin(nullptr);
	test::LogCapture errors;
	EXPECT_EQ(nullptr, builder->create(entry).ptr());
	builder->end();
	const std::vector<std::wstring> lines = errors.lines();
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(L"Building entity failed; external description " + guidOf(4).format() + L" refers back to itself", lines[0]);
	// Leaves room for the lines that the failure may add on its way out through the enclosing
	// descriptions, but not for one line per turn of a long recursion.
	EXPECT_LE(lines.size(), 3u);
}

}
}
