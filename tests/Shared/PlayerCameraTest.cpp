#include <cmath>
#include <gtest/gtest.h>
#include "Core/Settings/Settings.h"
#include "Framework/Environment.h"
#include "Physics/Body.h"
#include "Physics/Desc/BoxShapeDesc.h"
#include "Physics/Desc/StaticBodyDesc.h"
#include "Shared/Camera/PlayerCamera.h"
#include "PlayerTestSupport.h"

namespace game::test
{
namespace
{

const float c_step = 1.0f / 60.0f;

Quaternion rotationX(float angle)
{
	return Quaternion(std::sin(angle / 2.0f), 0.0f, 0.0f, std::cos(angle / 2.0f));
}

bool finite(const Transform& t)
{
	const Vector4& v = t.getTranslation();
	const Quaternion& q = t.getRotation();
	return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

void expectNear(const Vector4& expected, const Vector4& actual, float tolerance, int32_t step = -1)
{
	EXPECT_NEAR(expected.x, actual.x, tolerance) << step;
	EXPECT_NEAR(expected.y, actual.y, tolerance) << step;
	EXPECT_NEAR(expected.z, actual.z, tolerance) << step;
}

void expectNear(const Matrix44& expected, const Matrix44& actual, float tolerance)
{
	for (int32_t r = 0; r < 4; ++r)
		for (int32_t c = 0; c < 4; ++c)
			EXPECT_NEAR(expected(r, c), actual(r, c), tolerance) << r << " " << c;
}

Transform at(float x, float y, float z)
{
	return Transform(Vector4(x, y, z, 0.0f), Quaternion::identity());
}

//! A physics world with one static box, and an environment that offers it.
struct Walls
{
	Walls()
	{
		physicsManager = new physics::PhysicsManagerBullet();
		EXPECT_TRUE(physicsManager->create(c_step));
		environment = new palisar::Environment(new Settings(), nullptr, nullptr, nullptr, nullptr, new TestPhysicsServer(physicsManager), nullptr, nullptr,
			nullptr, nullptr);
	}

	void box(const Vector4& centre, const Vector4& extent)
	{
		Ref<physics::BoxShapeDesc> shape = new physics::BoxShapeDesc();
		shape->setExtent(extent);
		Ref<physics::StaticBodyDesc> desc = new physics::StaticBodyDesc();
		desc->setShape(shape);
		Ref<physics::Body> body = physicsManager->createBody(desc);
		ASSERT_TRUE(body);
		body->setTransform(Transform(centre, Quaternion::identity()));
		body->setEnable(true);
		bodies.push_back(body);
		physicsManager->update();
	}

	~Walls()
	{
		for (physics::Body* body : bodies)
			body->destroy();
	}

	Ref<physics::PhysicsManagerBullet> physicsManager;
	Ref<palisar::Environment> environment;
	RefArray<physics::Body> bodies;
};

}

TEST(PlayerCameraTest, StartsBehindAndAboveTheBall)
{
	const Transform player(Vector4(1.0f, 2.0f, 3.0f, 0.0f), Quaternion::identity());
	Ref<PlayerCamera> camera = new PlayerCamera(player, 0.1f, 0.3f, 4.0f, 6.0f);
	// Raised by the position tilt, distance behind, looking down by the difference of the tilts.
	expectNear(Vector4(1.0f, 2.0f + 4.0f * std::sin(0.3f), 3.0f - 4.0f * std::cos(0.3f), 0.0f), camera->getCurrent().getTranslation(), 1e-5f);
	const Quaternion expected = rotationX(0.2f);
	EXPECT_NEAR(expected.x, camera->getCurrent().getRotation().x, 1e-6f);
	EXPECT_NEAR(expected.w, camera->getCurrent().getRotation().w, 1e-6f);
	EXPECT_TRUE(camera->getPrevious() == camera->getCurrent());
	EXPECT_EQ(PlayerCamera::Follow, camera->getState());
	EXPECT_TRUE(camera->getTypeInfo().getName() == std::wstring(L"game.PlayerCamera"));
}

TEST(PlayerCameraTest, FollowsAScriptedPathWithItsSpring)
{
	const float tension = 6.0f;
	Ref<PlayerCamera> camera = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.1f, 0.3f, 4.0f, tension);
	const Vector4 offset(0.0f, 4.0f * std::sin(0.3f), -4.0f * std::cos(0.3f), 0.0f);

	// The ball runs along +Z at 2 units/s, stops for half a second, then climbs one unit.
	auto ball = [](int32_t step) {
		if (step < 60)
			return Vector4(0.0f, 0.0f, 2.0f * float(step) / 60.0f, 0.0f);
		if (step < 90)
			return Vector4(0.0f, 0.0f, 2.0f, 0.0f);
		return Vector4(0.0f, 1.0f, 2.0f, 0.0f);
	};

	// The spring, worked in double: the first step lands on the target, then c += k·(target − c).
	const double k = double(tension) * double(c_step);
	double model[3] = { 0.0, 0.0, 0.0 };
	for (int32_t step = 0; step < 150; ++step)
	{
		const Vector4 target = ball(step) + offset;
		camera->update(nullptr, c_step, Transform(ball(step), Quaternion::identity()));
		for (int32_t axis = 0; axis < 3; ++axis)
			model[axis] = step == 0 ? double(target[axis]) : model[axis] + k * (double(target[axis]) - model[axis]);
		if (step == 0 || step == 10 || step == 59 || step == 89 || step == 149)
			expectNear(Vector4(float(model[0]), float(model[1]), float(model[2]), 0.0f), camera->getCurrent().getTranslation(), 2e-4f, step);
	}
	// Checked against plain numbers too: half a second after the stop the camera is within 0.1 of its place.
	EXPECT_NEAR(2.0f - 4.0f * std::cos(0.3f), camera->getCurrent().getTranslation().z, 0.1f);
	EXPECT_GT(camera->getCurrent().getTranslation().y, offset.y + 0.9f);
}

TEST(PlayerCameraTest, SpringLimits)
{
	// A tension of 0 keeps the camera where the first update put it.
	Ref<PlayerCamera> frozen = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 3.0f, 0.0f);
	frozen->update(nullptr, c_step, at(5.0f, 0.0f, 0.0f));
	const Transform placed = frozen->getCurrent();
	expectNear(Vector4(5.0f, 0.0f, -3.0f, 0.0f), placed.getTranslation(), 1e-6f);
	frozen->update(nullptr, c_step, at(9.0f, 0.0f, 0.0f));
	EXPECT_TRUE(placed == frozen->getCurrent());

	// Tension × step ≥ 1 tracks exactly.
	Ref<PlayerCamera> tight = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 3.0f, 60.0f);
	tight->update(nullptr, c_step, at(0.0f, 0.0f, 0.0f));
	tight->update(nullptr, c_step, at(1.0f, 2.0f, 3.0f));
	expectNear(Vector4(1.0f, 2.0f, 0.0f, 0.0f), tight->getCurrent().getTranslation(), 1e-6f);
	EXPECT_TRUE(tight->getPrevious().getTranslation() == Vector4(0.0f, 0.0f, -3.0f, 0.0f));
}

TEST(PlayerCameraTest, TheLookValueEasesTowardsFiveLevels)
{
	const struct
	{
		float input;
		float level;
	} cases[] = { { 0.0f, 0.0f }, { 0.3f, -0.5f }, { -1.0f, 1.0f }, { 1.0f, -1.0f }, { -0.4f, 0.5f }, { 0.9f, -1.0f } };
	for (const auto& c : cases)
	{
		Ref<PlayerCamera> camera = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.1f, 0.3f, 4.0f, 6.0f);
		camera->setPitchSpeed(c.input);
		float expected = 0.0f;
		for (int32_t step = 0; step < 200; ++step)
		{
			camera->update(nullptr, c_step, at(0.0f, 0.0f, 0.0f));
			expected = expected * 0.94f + c.level * 0.06f;
		}
		EXPECT_NEAR(expected, camera->getPitch(), 1e-5f) << c.input;
		EXPECT_NEAR(c.level, camera->getPitch(), 1e-4f) << c.input;
	}

	// Looking fully down puts the camera straight above the ball, half a unit ahead.
	Ref<PlayerCamera> down = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.1f, 0.3f, 4.0f, 60.0f);
	down->setPitchSpeed(-1.0f);
	for (int32_t step = 0; step < 400; ++step)
		down->update(nullptr, c_step, at(0.0f, 0.0f, 0.0f));
	expectNear(Vector4(0.0f, 4.0f, 0.5f, 0.0f), down->getCurrent().getTranslation(), 1e-3f);

	// The look value decays by 0.94 a step without input.
	down->setPitchSpeed(0.0f);
	const float before = down->getPitch();
	down->update(nullptr, c_step, at(0.0f, 0.0f, 0.0f));
	EXPECT_NEAR(before * 0.94f, down->getPitch(), 1e-6f);
}

TEST(PlayerCameraTest, AWallBetweenBallAndCameraPullsTheCameraInFront)
{
	Walls walls;
	// A wall across −Z, between the ball and where the camera wants to be.
	walls.box(Vector4(0.0f, 0.0f, -2.0f, 1.0f), Vector4(5.0f, 5.0f, 0.25f, 0.0f));
	Ref<PlayerCamera> camera = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 4.0f, 6.0f);
	camera->update(walls.environment, c_step, at(0.0f, 0.0f, 0.0f));
	// The wall's face is at z = −1.75; the camera stops 0.1 in front of it, on the ray, keeping its rotation.
	expectNear(Vector4(0.0f, 0.0f, -1.65f, 0.0f), camera->getCurrent().getTranslation(), 1e-3f);
	EXPECT_TRUE(camera->getCurrent().getRotation() == Quaternion::identity());
}

TEST(PlayerCameraTest, OrbitsTheLevelAndReturns)
{
	Ref<PlayerCamera> camera = new PlayerCamera(at(2.0f, 1.0f, 0.0f), 0.1f, 0.3f, 4.0f, 6.0f);
	camera->setBounds(Vector4(0.0f, 0.0f, 0.0f, 1.0f), Vector4(4.0f, 2.0f, 6.0f, 1.0f));
	camera->update(nullptr, c_step, at(2.0f, 1.0f, 0.0f));
	const Transform following = camera->getCurrent();

	camera->enterOrbit(nullptr, at(2.0f, 1.0f, 0.0f));
	EXPECT_EQ(PlayerCamera::BlendToOrbit, camera->getState());
	const float half = std::sqrt(4.0f + 1.0f + 9.0f);
	EXPECT_NEAR(half, camera->getOrbitDistance(), 1e-5f);
	// The viewpoint nearest to the camera: behind the box's centre, looking along +Z.
	EXPECT_EQ(0.0f, camera->getHead());

	// The first blend step shows the pose the orbit was entered from.
	camera->update(nullptr, c_step, at(2.0f, 1.0f, 0.0f));
	EXPECT_TRUE(camera->getCurrent() == following);
	for (int32_t step = 0; step < 62 && camera->getState() != PlayerCamera::Orbit; ++step)
		camera->update(nullptr, c_step, at(2.0f, 1.0f, 0.0f));
	ASSERT_EQ(PlayerCamera::Orbit, camera->getState());
	const Vector4 centre(2.0f, 1.0f, 3.0f, 0.0f);
	EXPECT_NEAR(half, length3(camera->getCurrent().getTranslation() - centre), 1e-4f);

	// Turning: two radians a second per unit of input, kept within [−π, π]; zooming stops at |half| + 4.
	camera->setHeadSpeed(1.0f);
	camera->setZoomSpeed(10.0f);
	for (int32_t step = 0; step < 120; ++step)
		camera->update(nullptr, c_step, at(2.0f, 1.0f, 0.0f));
	EXPECT_NEAR(4.0f - 2.0f * 3.14159265f, camera->getHead(), 1e-3f);
	EXPECT_NEAR(half + 4.0f, camera->getOrbitDistance(), 1e-5f);
	camera->setPitchSpeed(-10.0f);
	for (int32_t step = 0; step < 10; ++step)
		camera->update(nullptr, c_step, at(2.0f, 1.0f, 0.0f));
	EXPECT_NEAR(1.5707964f, camera->getPitch(), 1e-6f);

	// Leaving blends back to the pose the orbit was entered from, then follows again.
	camera->leaveOrbit();
	EXPECT_EQ(0.0f, camera->getPitch());
	for (int32_t step = 0; step < 62 && camera->getState() != PlayerCamera::Follow; ++step)
		camera->update(nullptr, c_step, at(2.0f, 1.0f, 0.0f));
	EXPECT_EQ(PlayerCamera::Follow, camera->getState());
	expectNear(following.getTranslation(), camera->getCurrent().getTranslation(), 0.05f);
}

TEST(PlayerCameraTest, OrbitCandidatesFarOrBlockedFallBackToHeadAndPitchZero)
{
	// Every viewpoint lies 100 units or more from the camera.
	Ref<PlayerCamera> far = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.1f, 0.3f, 4.0f, 6.0f);
	far->setBounds(Vector4(199.0f, -1.0f, -1.0f, 1.0f), Vector4(201.0f, 1.0f, 1.0f, 1.0f));
	far->enterOrbit(nullptr, at(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(0.0f, far->getHead());
	EXPECT_EQ(0.0f, far->getPitch());

	// Every sweep from the ball hits the shell around it.
	Walls walls;
	// The viewpoints lie one unit from the centre; the shell stands 1.2 away, within the sweeps' reach.
	const float d = 1.2f;
	walls.box(Vector4(0.0f, d, 0.0f, 1.0f), Vector4(1.5f, 0.1f, 1.5f, 0.0f));
	walls.box(Vector4(0.0f, -d, 0.0f, 1.0f), Vector4(1.5f, 0.1f, 1.5f, 0.0f));
	walls.box(Vector4(d, 0.0f, 0.0f, 1.0f), Vector4(0.1f, 1.5f, 1.5f, 0.0f));
	walls.box(Vector4(-d, 0.0f, 0.0f, 1.0f), Vector4(0.1f, 1.5f, 1.5f, 0.0f));
	walls.box(Vector4(0.0f, 0.0f, d, 1.0f), Vector4(1.5f, 1.5f, 0.1f, 0.0f));
	walls.box(Vector4(0.0f, 0.0f, -d, 1.0f), Vector4(1.5f, 1.5f, 0.1f, 0.0f));
	Ref<PlayerCamera> boxed = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.1f, 0.3f, 4.0f, 6.0f);
	boxed->setBounds(Vector4(-10.0f, -10.0f, -10.0f, 1.0f), Vector4(10.0f, 10.0f, 10.0f, 1.0f));
	boxed->update(walls.environment, c_step, at(0.0f, 0.0f, 0.0f));
	boxed->enterOrbit(walls.environment, Transform(Vector4::zero(), rotationX(0.5f)));
	EXPECT_EQ(0.0f, boxed->getHead());
	EXPECT_EQ(0.0f, boxed->getPitch());
}

TEST(PlayerCameraTest, AnOrbitAroundEmptyBoundsStaysFinite)
{
	Ref<PlayerCamera> camera = new PlayerCamera(at(3.0f, 0.0f, 0.0f), 0.1f, 0.3f, 4.0f, 6.0f);
	camera->enterOrbit(nullptr, at(3.0f, 0.0f, 0.0f));
	for (int32_t step = 0; step < 90; ++step)
	{
		camera->update(nullptr, c_step, at(3.0f, 0.0f, 0.0f));
		ASSERT_TRUE(finite(camera->getCurrent())) << step;
	}
	ASSERT_EQ(PlayerCamera::Orbit, camera->getState());
	// The empty box is a point at the origin: the orbit keeps its least distance around it.
	EXPECT_NEAR(1.0f, length3(camera->getCurrent().getTranslation()), 1e-5f);
	Matrix44 view;
	camera->getView(view, 0.5f);
	for (int32_t r = 0; r < 4; ++r)
		for (int32_t c = 0; c < 4; ++c)
			EXPECT_TRUE(std::isfinite(view(r, c)));
}

TEST(PlayerCameraTest, FixedOverrideAndTheViewBetweenSteps)
{
	Ref<PlayerCamera> camera = new PlayerCamera(at(0.0f, 0.0f, 0.0f), 0.0f, 0.0f, 2.0f, 6.0f);
	// At construction the sway has not started: the view is the pose's inverse.
	Matrix44 view;
	camera->getView(view, 1.0f);
	expectNear(camera->getCurrent().inverse().toMatrix44(), view, 1e-6f);

	camera->enterFixed();
	EXPECT_EQ(PlayerCamera::BlendToFixed, camera->getState());
	camera->update(nullptr, c_step, at(0.0f, 0.0f, 0.0f));
	EXPECT_EQ(PlayerCamera::Fixed, camera->getState());
	camera->setFixedTransform(at(1.0f, 2.0f, 3.0f));
	camera->update(nullptr, c_step, at(0.0f, 0.0f, 0.0f));
	camera->setFixedTransform(at(3.0f, 2.0f, 3.0f));
	// Interval 0 gives the previous pose, 1 the current, between them the blend; no sway when fixed.
	camera->getView(view, 0.0f);
	expectNear(at(1.0f, 2.0f, 3.0f).inverse().toMatrix44(), view, 1e-6f);
	camera->getView(view, 1.0f);
	expectNear(at(3.0f, 2.0f, 3.0f).inverse().toMatrix44(), view, 1e-6f);
	camera->getView(view, 0.25f);
	expectNear(at(1.5f, 2.0f, 3.0f).inverse().toMatrix44(), view, 1e-6f);

	// Outside the fixed state the sway turns the view by at most 0.2° about a point two units ahead.
	camera->leaveOrbit();
	for (int32_t step = 0; step < 30; ++step)
		camera->update(nullptr, c_step, at(0.0f, 0.0f, 0.0f));
	camera->getView(view, 1.0f);
	const Matrix44 plain = camera->getCurrent().inverse().toMatrix44();
	bool swayed = false;
	for (int32_t r = 0; r < 4; ++r)
		for (int32_t c = 0; c < 4; ++c)
		{
			EXPECT_NEAR(plain(r, c), view(r, c), 0.02f);
			swayed = swayed || plain(r, c) != view(r, c);
		}
	EXPECT_TRUE(swayed);

	// An override view is given as it is.
	const Transform override(Vector4(7.0f, 8.0f, 9.0f, 0.0f), rotationX(0.4f));
	camera->setOverrideView(override);
	camera->getView(view, 0.3f);
	expectNear(override.toMatrix44(), view, 0.0f);
	camera->clearOverrideView();
	camera->getView(view, 1.0f);
	expectNear(plain, view, 0.02f);

	// setFixedTransform does nothing outside the fixed state.
	const Transform current = camera->getCurrent();
	camera->setFixedTransform(at(50.0f, 0.0f, 0.0f));
	EXPECT_TRUE(current == camera->getCurrent());
}

TEST(PlayerCameraTest, BlendEnds)
{
	const Transform a(Vector4(1.0f, 0.0f, 0.0f, 0.0f), rotationX(0.5f));
	const Transform b(Vector4(0.0f, 0.0f, 3.0f, 0.0f), Quaternion(0.0f, -std::sin(0.6f), 0.0f, -std::cos(0.6f)));
	const Transform one = PlayerCamera::blend(1.0f, a, b);
	const Transform zero = PlayerCamera::blend(0.0f, a, b);
	expectNear(a.getTranslation(), one.getTranslation(), 1e-6f);
	expectNear(b.getTranslation(), zero.getTranslation(), 1e-6f);
	EXPECT_NEAR(a.getRotation().x, one.getRotation().x, 1e-5f);
	// The shorter arc: b's rotation comes back with its sign turned.
	EXPECT_NEAR(std::sin(0.6f), zero.getRotation().y, 1e-5f);
	// Opposite quaternions of one rotation blend to it, not through zero.
	const Transform same = PlayerCamera::blend(0.5f, at(0.0f, 0.0f, 0.0f), Transform(Vector4::zero(), Quaternion(0.0f, 0.0f, 0.0f, -1.0f)));
	EXPECT_NEAR(1.0f, std::fabs(same.getRotation().w), 1e-6f);
}

}
