/*
 * Serializes theater controller descriptions, reads them back and checks what survives: values,
 * track order and the identity of entity descriptions that several tracks share. The helpers
 * marker and track build the input, and theaterScene puts a controller and its entities into one
 * scene resource. playScene takes bytes the whole way from reading through building to updating a
 * scene, and reports false when no scene results. The damage test runs it over truncated and
 * altered copies of one valid serialization, where false is as acceptable as true.
 */
#include <random>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Common/LogCapture.h"
#include "Common/RoundTrip.h"
#include "Core/Io/MemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Scene/Scene.h"
#include "Scene/SceneResource.h"
#include "Theater/TheaterController.h"
#include "Theater/TheaterControllerData.h"
#include "TheaterTestSupport.h"
#include "World/Entity/EntityBuilder.h"
#include "World/Entity/EntityManager.h"
#include "World/Entity/GroupEntityData.h"
#include "World/Entity/NullEntityData.h"
#include "World/Entity/WorldEntityFactory.h"

namespace korvane::theater::test
{
namespace
{

using korvane::test::readBinary;
using korvane::test::writeBinary;

Ref<world::NullEntityData> marker(const std::wstring& name)
{
	Ref<world::NullEntityData> data = new world::NullEntityData();
	data->setName(name);
	return data;
}

// A null lookAt means the track turns toward nothing, and 0, 0, 0 for the last three means it has
// no loop section. The path is copied in through the reference that getPath returns.
Ref<TrackData> track(world::EntityData* entity, const TransformPath& path, world::EntityData* lookAt, float start, float end, float ease)
{
	Ref<TrackData> data = new TrackData();
	data->setEntityData(entity);
	data->setLookAtEntityData(lookAt);
	data->getPath() = path;
	data->setLoop(start, end, ease);
	return data;
}

//! A scene of three markers whose controller has a looping track, a look-at track and a plain one.
Ref<scene::SceneResource> theaterScene()
{
	Ref<world::NullEntityData> a = marker(L"A");
	Ref<world::NullEntityData> b = marker(L"B");
	Ref<world::NullEntityData> c = marker(L"C");
	Ref<world::GroupEntityData> root = new world::GroupEntityData();
	root->setName(L"Root");
	// The group and the tracks must refer to the same description objects. A track finds its
	// entity through what was built from its description, and one that is not in the group is
	// skipped when the scene is made.
	root->getEntityData().push_back(a);
	root->getEntityData().push_back(b);
	root->getEntityData().push_back(c);

	Ref<TheaterControllerData> controller = new TheaterControllerData();
	controller->setDuration(6.0f);
	controller->setLoop(true);
	// The loop section's eased seam runs from 4 - 0.5 = 3.5 to 4, so the time 3.9 in playScene
	// falls inside it, at weight (3.9 - 3.5) / 0.5 = 0.8.
	controller->getTrackData().push_back(track(a, curvedPath(7), nullptr, 1.0f, 4.0f, 0.5f));
	// Marker c is the target here and the moved entity of the next track, so its description is
	// referred to three times: once by the group and twice by tracks.
	controller->getTrackData().push_back(track(b, curvedPath(3), c, 0.0f, 0.0f, 0.0f));
	controller->getTrackData().push_back(track(c, curvedPath(2), nullptr, 0.0f, 0.0f, 0.0f));

	Ref<scene::SceneResource> resource = new scene::SceneResource();
	resource->setEntityData(root);
	resource->setControllerData(controller);
	return resource;
}

/*! Reads a scene resource from the bytes and, when it reads, builds its scene and plays it at a
 * few times; true when a scene was made.
 */
bool playScene(const uint8_t* bytes, size_t size)
{
	// The vector ends exactly where the given bytes end, so a cut is a real end of the stream. The
	// cast leaves null when the bytes decode to an object of another class, which an altered type
	// can cause.
	Ref<scene::SceneResource> resource = checkedCast<scene::SceneResource>(readBinary(std::vector<uint8_t>(bytes, bytes + size)));
	if (!resource)
		return false;
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	// The scene consists of markers and a group only, so the factory can do without a database.
	builder->addFactory(new world::WorldEntityFactory(nullptr));
	Ref<scene::Scene> scene = resource->createScene(nullptr, builder, new world::EntityManager(), 0);
	if (!scene)
		return false;
	// For the unaltered data these are the start, a time between keys, the eased seam, a time past
	// the duration of 6, a negative time and one so large that adding a second to it changes
	// nothing.
	for (float time : { 0.0f, 0.75f, 3.9f, 11.0f, -2.0f, 1e30f })
		scene->update(time, 0.1f);
	scene->destroy();
	return true;
}

}

TEST(TheaterDataTest, ControllerDataRoundTripsWithItsTracksAndIdentity)
{
	Ref<world::NullEntityData> a = marker(L"A");
	Ref<world::NullEntityData> b = marker(L"B");
	Ref<TheaterControllerData> controller = new TheaterControllerData();
	controller->setDuration(12.5f);
	controller->setLoop(false);
	controller->getTrackData().push_back(track(a, curvedPath(4), b, 1.0f, 3.0f, 0.25f));
	// The second track mirrors the first: b moves and looks at a. Reading must therefore restore
	// two shared objects, and not four separate ones that merely look alike.
	controller->getTrackData().push_back(track(b, curvedPath(2), a, 0.0f, 0.0f, 0.0f));

	for (bool xml : { false, true })
	{
		SCOPED_TRACE(xml ? "xml" : "binary");
		Ref<TheaterControllerData> read = korvane::test::roundTrip<TheaterControllerData>(controller, xml);
		ASSERT_TRUE(read);
		// 12.5, like the 1, 3 and 0.25 below, has a short exact decimal form, so exact equality
		// holds for the text form as well.
		EXPECT_EQ(12.5f, read->getDuration());
		EXPECT_FALSE(read->getLoop());
		ASSERT_EQ(2u, read->getTrackData().size());
		const TrackData* first = read->getTrackData()[0];
		const TrackData* second = read->getTrackData()[1];
		ASSERT_TRUE(first && second);
		EXPECT_EQ(1.0f, first->getLoopStart());
		EXPECT_EQ(3.0f, first->getLoopEnd());
		EXPECT_EQ(0.25f, first->getLoopEase());
		ASSERT_EQ(4u, first->getPath().getKeys().size());
		for (uint32_t i = 0; i < 4; ++i)
		{
			// curvedPath computes the same keys on each call, so a fresh path serves as the
			// expectation. The key times are the whole numbers 0 to 3, which text keeps exactly.
			EXPECT_EQ(curvedPath(4).getKeys()[i].T, first->getPath().getKeys()[i].T);
			// The XML form writes floats as text, which may lose the last bit.
			expectTransform(curvedPath(4).getKeys()[i].value.transform(), first->getPath().getKeys()[i].value.transform(), xml ? 1e-6f : 0.0f);
		}
		// One description object per entity: the entity of one track is the look-at of the other.
		ASSERT_TRUE(first->getEntityData() && first->getLookAtEntityData());
		EXPECT_EQ(L"A", first->getEntityData()->getName());
		EXPECT_EQ(first->getEntityData(), second->getLookAtEntityData());
		EXPECT_EQ(first->getLookAtEntityData(), second->getEntityData());
	}
}

TEST(TheaterDataTest, OlderVersionsReadWithDefaults)
{
	// Controller version 0 has no "loop" (true); track version 0 no loop section, version 1 no look-at.
	const std::string text = R"(<?xml version="1.0" encoding="utf-8"?>
<object type="korvane.theater.TheaterControllerData" version="0">
	<duration>4</duration>
	<trackData>
		<item type="korvane.theater.TrackData" version="0">
			<entityData type="korvane.world.NullEntityData"><name>Old</name><transform><translation>1, 2, 3, 0</translation><rotation>0, 0, 0, 1</rotation></transform></entityData>
			<path><keys/></path>
		</item>
		<item type="korvane.theater.TrackData" version="1">
			<entityData/>
			<path><keys/></path>
			<loopStart>1</loopStart>
			<loopEnd>2</loopEnd>
			<loopEase>0.5</loopEase>
		</item>
	</trackData>
</object>
)";
	Ref<TheaterControllerData> read = korvane::test::readXml<TheaterControllerData>(text);
	ASSERT_TRUE(read);
	EXPECT_EQ(4.0f, read->getDuration());
	EXPECT_TRUE(read->getLoop());
	ASSERT_EQ(2u, read->getTrackData().size());
	const TrackData* v0 = read->getTrackData()[0];
	ASSERT_TRUE(v0 && v0->getEntityData());
	EXPECT_EQ(L"Old", v0->getEntityData()->getName());
	EXPECT_FALSE(v0->getLookAtEntityData());
	EXPECT_EQ(0.0f, v0->getLoopStart());
	EXPECT_EQ(0.0f, v0->getLoopEnd());
	EXPECT_EQ(0.0f, v0->getLoopEase());
	const TrackData* v1 = read->getTrackData()[1];
	ASSERT_TRUE(v1);
	EXPECT_FALSE(v1->getLookAtEntityData());
	// The version 1 values differ from the zeros expected of version 0, so a reader that skipped
	// these elements would be noticed.
	EXPECT_EQ(1.0f, v1->getLoopStart());
	EXPECT_EQ(2.0f, v1->getLoopEnd());
	EXPECT_EQ(0.5f, v1->getLoopEase());
}

TEST(TheaterDataTest, DescriptionWithoutTracksGivesAControllerThatMovesNothing)
{
	Ref<TheaterControllerData> data = new TheaterControllerData();
	Ref<world::EntityBuilder> builder = new world::EntityBuilder();
	builder->begin(nullptr);
	// The controller is created between the builder's begin and end, in the session that would
	// hold the entities its tracks ask for.
	Ref<TheaterController> controller = checkedCast<TheaterController>(data->createController(builder, nullptr).ptr());
	builder->end();
	ASSERT_TRUE(controller);
	EXPECT_EQ(0u, controller->getTracks().size());
	controller->update(nullptr, 2.0f, 0.1f);
}

// Scene data with a theater controller cut at every offset and mutated: reading fails cleanly or
// gives a scene that plays; nothing crashes.
TEST(TheaterDataTest, CutAndMutatedSceneDataNeverCrashes)
{
	// Damaged input may log any number of errors and warnings. The captured lines are not
	// examined; only the outcome of each read counts.
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture warnings(log::warning);
	const std::vector<uint8_t> bytes = writeBinary(theaterScene());
	ASSERT_FALSE(bytes.empty());
	// The intact bytes must play first, otherwise the failures below would say nothing about the
	// damage.
	ASSERT_TRUE(playScene(bytes.data(), bytes.size()));

	// A scene resource keeps what it read before a member failed, so some cuts still play.
	int cutsPlayed = 0;
	for (size_t size = 0; size < bytes.size(); ++size)
	{
		std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + ptrdiff_t(size));
		if (playScene(cut.data(), cut.size()))
			++cutsPlayed;
	}
	// At most bytes.size() cuts are tried, so this asks that at least one of them gives no scene.
	EXPECT_LT(cutsPlayed, int(bytes.size()));

	// The fixed seed makes each run try the same 2000 mutations, so a failing round can be
	// repeated.
	std::mt19937 random(39);
	int played = 0;
	for (int round = 0; round < 2000; ++round)
	{
		std::vector<uint8_t> mutated = bytes;
		// Between one and four bytes are drawn. Two draws may hit the same offset or write the
		// value already there, so a round can change fewer bytes than it drew.
		const int changes = 1 + int(random() % 4);
		for (int i = 0; i < changes; ++i)
			mutated[random() % mutated.size()] = uint8_t(random());
		if (playScene(mutated.data(), mutated.size()))
			++played;
	}
	// Most single-byte changes land in values (times, positions), which still play.
	EXPECT_GT(played, 0);
}

}
