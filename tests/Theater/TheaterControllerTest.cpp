#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Theater/TheaterController.h"
#include "Theater/Track.h"
#include "TheaterTestSupport.h"
#include "World/Entity/NullEntity.h"

namespace korvane::theater::test
{
namespace
{

using korvane::test::expectNear;

Transform placed(const world::SpatialEntity* entity)
{
	Transform transform;
	EXPECT_TRUE(entity->getTransform(transform));
	return transform;
}

struct OneTrack
{
	Ref<world::NullEntity> entity = new world::NullEntity(Transform());
	Ref<TheaterController> controller;

	OneTrack(const TransformPath& path, float loopStart, float loopEnd, float loopEase, float duration = 0.0f, bool loop = false)
	{
		RefArray<Track> tracks;
		tracks.push_back(new Track(entity, nullptr, path, loopStart, loopEnd, loopEase));
		controller = new TheaterController(duration, loop, tracks);
	}

	Transform at(float time)
	{
		controller->update(nullptr, time, 0.0f);
		return placed(entity);
	}
};

Transform pathAt(const TransformPath& path, float time, float duration = 0.0f, bool loop = false)
{
	return path.evaluate(time, duration, loop).transform();
}

}

TEST(TheaterControllerTest, TheFirstUpdateAppliesAndTheSameTimeChangesNothing)
{
	const TransformPath path = curvedPath(4);
	OneTrack track(path, 0.0f, 0.0f, 0.0f);
	// The first update applies even at the lowest time there is.
	expectTransform(pathAt(path, -1e30f), track.at(-1e30f));

	expectTransform(pathAt(path, 1.5f), track.at(1.5f));
	// Something else moves the entity; a time within 1e-6 of the last leaves it there.
	const Transform moved = korvane::test::translation(50.0f, 0.0f, 0.0f);
	track.entity->setTransform(moved);
	expectTransform(moved, track.at(1.5f + 5e-7f));
	// Going back in time is a change like any other.
	expectTransform(pathAt(path, 0.5f), track.at(0.5f));
}

TEST(TheaterControllerTest, DefaultTracksFollowThePathWithTheControllersDurationAndLoop)
{
	const TransformPath path = curvedPath(4);
	struct Case
	{
		float duration;
		bool loop;
		float time;
	};
	const Case cases[] = { { 0.0f, false, 2.25f }, { 0.0f, false, 7.0f }, { 5.0f, true, 4.5f }, { 5.0f, true, 12.25f }, { 0.0f, true, -0.75f } };
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "duration " << c.duration << " loop " << c.loop << " time " << c.time);
		OneTrack track(path, 0.0f, 0.0f, 0.0f, c.duration, c.loop);
		expectTransform(pathAt(path, c.time, c.duration, c.loop), track.at(c.time));
	}
}

// Loop start 2, loop end 6, ease 1 over keys at 0 to 10.
TEST(TheaterControllerTest, LoopSectionWrapsAndEasesAcrossItsSeam)
{
	const TransformPath path = curvedPath(11);
	OneTrack track(path, 2.0f, 6.0f, 1.0f);

	// Before loop end - ease the path plays as it is.
	expectTransform(pathAt(path, 4.0f), track.at(4.0f));
	// 11 wraps to fmod(9, 4) + 2 = 3: the key at 3, no easing.
	expectTransform(pathAt(path, 3.0f), track.at(11.0f));
	EXPECT_NEAR(3.0f, placed(track.entity).getTranslation().x, 1e-5f);

	// 5.5 and 9.5 lie in the seam's middle (k = 0.5, weight 0.5): halfway between the path at 5.5
	// and at 1.5, the rotation the spherical blend of the two.
	const Transform a = pathAt(path, 5.5f);
	const Transform b = pathAt(path, 1.5f);
	const Vector4 halfway = (a.getTranslation() + b.getTranslation()) * SimdScalar(0.5f);
	for (float time : { 5.5f, 9.5f })
	{
		SCOPED_TRACE(time);
		const Transform eased = track.at(time);
		expectNear(halfway, eased.getTranslation(), 1e-4f);
		expectTransform(Transform(halfway, TheaterController::blend(a.getRotation(), b.getRotation(), 0.5f)), eased, 1e-4f);
	}

	// The weight rises from 0 at the seam's start to 1 at loop end: the path at 5 itself, and just
	// before 6 nearly the path at 2, where the loop goes on.
	expectTransform(pathAt(path, 5.0f), track.at(9.0f), 1e-4f);
	expectTransform(pathAt(path, 2.0f - 1e-3f), track.at(10.0f - 1e-3f), 2e-3f);
}

TEST(TheaterControllerTest, LoopWithoutEaseJumpsBackAtOnce)
{
	const TransformPath path = curvedPath(11);
	OneTrack track(path, 2.0f, 6.0f, 0.0f);
	expectTransform(pathAt(path, 5.9f), track.at(5.9f), 1e-4f);
	expectTransform(pathAt(path, 2.0f), track.at(6.0f));
	expectTransform(pathAt(path, 2.5f), track.at(10.5f));
}

TEST(TheaterControllerTest, RotationBlendTakesTheShortWayAndIsLinearWhenClose)
{
	const Quaternion identity = Quaternion::identity();
	const Quaternion quarter = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 1.5707964f);
	const Quaternion eighth = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.7853982f);
	const auto same = [](const Quaternion& e, const Quaternion& a) {
		EXPECT_NEAR(e.x, a.x, 1e-5f);
		EXPECT_NEAR(e.y, a.y, 1e-5f);
		EXPECT_NEAR(e.z, a.z, 1e-5f);
		EXPECT_NEAR(e.w, a.w, 1e-5f);
	};
	same(eighth, TheaterController::blend(identity, quarter, 0.5f));
	// -identity is the same rotation: it is turned around first, so the blend does not go the long way.
	same(eighth, TheaterController::blend(Quaternion(0, 0, 0, -1), quarter, 0.5f));
	same(identity, TheaterController::blend(identity, quarter, 0.0f));
	same(quarter, TheaterController::blend(identity, quarter, 1.0f));

	// Closer than 1 - d < 0.05 the weights are linear and the result is not normalised.
	const Quaternion close = Quaternion::fromAxisAngle(Vector4(0, 1, 0, 0), 0.2f);
	const Quaternion mixed = TheaterController::blend(identity, close, 0.5f);
	same(Quaternion(0.5f * close.x, 0.5f * close.y, 0.5f * close.z, 0.5f + 0.5f * close.w), mixed);
}

TEST(TheaterControllerTest, LookAtTurnsPlusZTowardTheTargetWithYUp)
{
	const Ref<world::NullEntity> camera = new world::NullEntity(Transform());
	const Ref<world::NullEntity> target = new world::NullEntity(Transform());
	TransformPath cameraPath;
	cameraPath.insert(0.0f, frame(1.0f, 2.0f, 3.0f, 0.7f, 0.2f, 0.1f));
	RefArray<Track> tracks;
	tracks.push_back(new Track(camera, target, cameraPath, 0.0f, 0.0f, 0.0f));
	Ref<TheaterController> controller = new TheaterController(0.0f, false, tracks);

	const Vector4 eye(1.0f, 2.0f, 3.0f, 0.0f);
	const Vector4 targets[] = { Vector4(6, 2, 3, 0), Vector4(1, 2, 10, 0), Vector4(-4, 7, -2, 0), Vector4(1, 1, 2, 0) };
	float time = 0.0f;
	for (const Vector4& at : targets)
	{
		SCOPED_TRACE(testing::Message() << at.x << ", " << at.y << ", " << at.z);
		target->setTransform(Transform(at, Quaternion::identity()));
		controller->update(nullptr, time += 1.0f, 0.0f);
		const Transform looking = placed(camera);
		// The entity stays where its path put it.
		expectNear(eye, looking.getTranslation());
		expectNear(normalize3(at - eye), forward(looking));
		// +X stays level: no roll.
		EXPECT_NEAR(0.0f, looking.rotate(Vector4(1, 0, 0, 0)).y, 1e-5f);
		EXPECT_GT(looking.rotate(Vector4(0, 1, 0, 0)).y, 0.0f);
	}
}

// A target on the eye, or straight above it, gives no direction: the entity keeps the orientation
// of the last look-at instead of collapsing to the origin.
TEST(TheaterControllerTest, LookAtWithoutADirectionKeepsThePreviousOrientation)
{
	const Ref<world::NullEntity> camera = new world::NullEntity(Transform());
	const Ref<world::NullEntity> target = new world::NullEntity(Transform());
	TransformPath cameraPath;
	cameraPath.insert(0.0f, frame(0.0f, 0.0f, 0.0f, 0.3f));
	cameraPath.insert(10.0f, frame(10.0f, 0.0f, 0.0f, 0.3f));
	RefArray<Track> tracks;
	tracks.push_back(new Track(camera, target, cameraPath, 0.0f, 0.0f, 0.0f));
	Ref<TheaterController> controller = new TheaterController(0.0f, false, tracks);

	// Before any look-at succeeded the path's orientation stays.
	target->setTransform(Transform());
	controller->update(nullptr, 0.0f, 0.0f);
	expectTransform(pathAt(cameraPath, 0.0f), placed(camera));

	target->setTransform(korvane::test::translation(2.0f, 0.0f, 5.0f));
	controller->update(nullptr, 1.0f, 0.0f);
	const Quaternion turned = placed(camera).getRotation();
	expectNear(normalize3(Vector4(2.0f, 0.0f, 5.0f, 0.0f) - pathAt(cameraPath, 1.0f).getTranslation()), forward(placed(camera)));

	// The target sits where the path puts the camera at time 2: position from the path, rotation kept.
	target->setTransform(Transform(pathAt(cameraPath, 2.0f).getTranslation(), Quaternion::identity()));
	controller->update(nullptr, 2.0f, 0.0f);
	const Transform onTarget = placed(camera);
	expectTransform(Transform(pathAt(cameraPath, 2.0f).getTranslation(), turned), onTarget);

	// Straight above the eye there is no level +X either.
	target->setTransform(Transform(pathAt(cameraPath, 3.0f).getTranslation() + Vector4(0.0f, 8.0f, 0.0f, 0.0f), Quaternion::identity()));
	controller->update(nullptr, 3.0f, 0.0f);
	expectTransform(Transform(pathAt(cameraPath, 3.0f).getTranslation(), turned), placed(camera));
}

TEST(TheaterControllerTest, TracksAreAllPlacedBeforeAnyLooksAt)
{
	// The target's track comes second: the camera must see it where it is placed in this update.
	const Ref<world::NullEntity> camera = new world::NullEntity(Transform());
	const Ref<world::NullEntity> target = new world::NullEntity(Transform());
	TransformPath cameraPath;
	cameraPath.insert(0.0f, frame(0.0f, 0.0f, 0.0f));
	TransformPath targetPath;
	targetPath.insert(0.0f, frame(0.0f, 0.0f, 5.0f));
	targetPath.insert(1.0f, frame(5.0f, 0.0f, 0.0f));
	RefArray<Track> tracks;
	tracks.push_back(new Track(camera, target, cameraPath, 0.0f, 0.0f, 0.0f));
	tracks.push_back(new Track(target, nullptr, targetPath, 0.0f, 0.0f, 0.0f));
	Ref<TheaterController> controller = new TheaterController(0.0f, false, tracks);
	controller->update(nullptr, 1.0f, 0.0f);
	expectNear(Vector4(1, 0, 0, 0), forward(placed(camera)));
}

TEST(TheaterControllerTest, WithoutTracksNothingMoves)
{
	Ref<TheaterController> controller = new TheaterController(3.0f, true, RefArray<Track>());
	EXPECT_EQ(0u, controller->getTracks().size());
	controller->update(nullptr, 1.0f, 0.0f);
	controller->update(nullptr, std::numeric_limits<float>::quiet_NaN(), 0.0f);
}

}
