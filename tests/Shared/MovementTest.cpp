#include <cmath>
#include <functional>
#include <vector>
#include "Physics/DynamicBody.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"
#include "PlayerTestSupport.h"
#include "RowModel.h"

namespace game::test
{
namespace
{

using Input = RowModel::Input;
using Key = input::DefaultControlType;

constexpr float Millimetre = 0.001f;

/*! Runs the rig and the model side by side and checks every step: the logic's state, and the
 * ball's centre within 1 mm of the model's.
 *
 * Where the ball rolls over the seam between two blocks, Bullet's contact with the next block's
 * top edge lifts it by up to 2 mm for a few steps and costs it about a millimetre of way; the
 * rules say nothing of seams. Within 0.12 of a seam, and in the step that leaves it, the check
 * allows 2.5 mm up and 1.5 mm along the row; then the model takes over the measured body
 * (position, velocity, spin), so that each stretch between seams is checked against the rules on
 * its own.
 */
class Follower
{
public:
	Follower(PlayerRig& rig, RowModel& model, const RigDesc& desc) : m_rig(rig), m_model(model), m_desc(desc) {}

	//! Steps both with the input and checks; `check` false only steps.
	void step(const Input& input, bool check = true)
	{
		m_rig.key(Key::KeyUP, input.forward);
		m_rig.key(Key::KeyDOWN, input.back);
		m_rig.key(Key::KeySPACE, input.jump);
		m_rig.step();
		m_model.step(input);
		++m_step;
		if (!check)
			return;

		const Vector4 p = m_rig.position();
		const bool seam = nearSeam(p.z);
		const bool seamTolerance = seam || m_inSeam;
		const float along = seamTolerance ? 1.5f * Millimetre : Millimetre;
		const float up = seamTolerance ? 2.5f * Millimetre : Millimetre;
		EXPECT_EQ(m_model.state, m_rig.logicState()) << "step " << m_step;
		EXPECT_NEAR(m_model.z, p.z, along) << "step " << m_step;
		EXPECT_NEAR(m_model.y, p.y, up) << "step " << m_step;
		EXPECT_NEAR(0.0f, p.x, Millimetre) << "step " << m_step;

		if (m_inSeam && !seam)
			anchor();
		m_inSeam = seam;
	}

	void steps(int32_t count, const Input& input = Input())
	{
		for (int32_t i = 0; i < count; ++i)
			step(input);
	}

	//! Steps until the predicate holds, at most `ceiling` steps; false when it never did.
	bool stepUntil(const std::function<bool()>& predicate, int32_t ceiling, const Input& input = Input())
	{
		for (int32_t i = 0; i < ceiling; ++i)
		{
			if (predicate())
				return true;
			step(input);
		}
		return predicate();
	}

	//! The model takes over the measured body.
	void anchor()
	{
		physics::DynamicBody* body = m_rig.player->getBody();
		const Vector4 p = body->getTransform().getTranslation();
		const Vector4 v = body->getLinearVelocity();
		const Vector4 w = body->getAngularVelocity();
		m_model.anchor(p.y, p.z, v.y, v.z, w.x * m_rig.player->getRadius());
	}

	int32_t stepCount() const { return m_step; }

private:
	PlayerRig& m_rig;
	RowModel& m_model;
	RigDesc m_desc;
	int32_t m_step = 0;
	bool m_inSeam = false;

	bool nearSeam(float z) const
	{
		const int32_t k = int32_t(std::floor(z));
		const auto exists = [&](int32_t i) {
			return i >= 0 && i < m_desc.blocks && !m_desc.gaps.count(i);
		};
		const auto height = [&](int32_t i) {
			return size_t(i) < m_desc.heights.size() ? m_desc.heights[size_t(i)] : 0.0f;
		};
		return exists(k) && exists(k + 1) && height(k) == height(k + 1) && std::fabs(z - (float(k) + 0.5f)) < 0.12f;
	}
};

RowModel modelOf(const RigDesc& desc)
{
	std::vector<int32_t> gaps(desc.gaps.begin(), desc.gaps.end());
	return RowModel(desc.blocks, desc.heights, gaps, desc.ballSize * 0.5f);
}

Input forward() { Input i; i.forward = true; return i; }
Input jump() { Input i; i.jump = true; return i; }
Input jumpForward() { Input i; i.jump = true; i.forward = true; return i; }

}

TEST(MovementTest, ABallAtRestStaysIdleWithoutMotion)
{
	RigDesc desc;
	PlayerRig rig(desc);
	RowModel model = modelOf(desc);
	Follower follower(rig, model, desc);
	for (int32_t i = 0; i < 60; ++i)
	{
		follower.step(Input());
		EXPECT_EQ(Vector4::zero(), rig.player->getBody()->getLinearVelocity()) << i;
		EXPECT_EQ(Vector4::zero(), rig.player->getBody()->getAngularVelocity()) << i;
	}
	EXPECT_NEAR(0.375f, rig.position().y, 1e-5f);
	EXPECT_TRUE(rig.controller()->getMovementState().m_onGround);
}

TEST(MovementTest, AMoveCommandRollsToTheNextCentreAndStopsThere)
{
	RigDesc desc;
	PlayerRig rig(desc);
	RowModel model = modelOf(desc);
	Follower follower(rig, model, desc);
	follower.steps(5);
	follower.step(forward());

	float fastest = 0.0f;
	float previousSpeed = 0.0f;
	for (int32_t i = 0; i < 60; ++i)
	{
		follower.step(Input());
		// The controller adds at most 0.7 units/s a step and never drives past 2 units/s.
		const float speed = length3(rig.player->getBody()->getLinearVelocity());
		EXPECT_LE(speed - previousSpeed, 0.7f + 1e-4f) << i;
		fastest = std::max(fastest, speed);
		previousSpeed = speed;
	}
	EXPECT_LE(fastest, 2.0f + 1e-3f);
	EXPECT_NEAR(2.0f, fastest, 0.01f);
	EXPECT_EQ(0, rig.logicState());
	// The stop comes at the first step past the centre, 2 units/s × 1/60 s at the most.
	EXPECT_NEAR(1.0f, rig.position().z, 0.01f);
	EXPECT_EQ(1, model.centres);
}

TEST(MovementTest, HoldingForwardRollsThroughCentresAndStopsAtTheNextAfterRelease)
{
	RigDesc desc;
	PlayerRig rig(desc);
	RowModel model = modelOf(desc);
	Follower follower(rig, model, desc);
	follower.steps(3);

	// Held for a second: from block 0 past the centre of block 1 without stopping.
	for (int32_t i = 0; i < 60; ++i)
	{
		follower.step(forward());
		EXPECT_EQ(1, rig.logicState()) << i;
	}
	EXPECT_GT(rig.position().z, 1.5f);
	EXPECT_NEAR(2.0f, length3(rig.player->getBody()->getLinearVelocity()), 1e-3f);

	follower.steps(60);
	EXPECT_EQ(0, rig.logicState());
	EXPECT_NEAR(2.0f, rig.position().z, 0.01f);
}

TEST(MovementTest, AJumpInPlaceGoesStraightUpAndLandsOnTheSameBlock)
{
	RigDesc desc;
	PlayerRig rig(desc);
	RowModel model = modelOf(desc);
	Follower follower(rig, model, desc);
	follower.steps(3);
	follower.step(jump());
	EXPECT_EQ(2, rig.logicState());
	// Speed 4 straight up: 0.8 s in the air, 0.8 units high.
	EXPECT_NEAR(4.0f, rig.player->getBody()->getLinearVelocity().y, 1e-4f);
	EXPECT_NEAR(0.8f, model.flightTime, 1e-5f);

	float highest = 0.0f;
	while (rig.logicState() == 2 && follower.stepCount() < 200)
	{
		follower.step(Input());
		highest = std::max(highest, rig.position().y);
	}
	// The apex 0.375 + 4²/20, less the half step's travel that the semi-implicit integration of the
	// physics step loses at the top.
	EXPECT_NEAR(1.175f - 4.0f * PlayerRig::DeltaTime / 2.0f, highest, 10.0f * PlayerRig::DeltaTime * PlayerRig::DeltaTime);
	follower.steps(30);
	EXPECT_EQ(0, rig.logicState());
	EXPECT_NEAR(0.0f, rig.position().z, Millimetre);
	EXPECT_NEAR(0.375f, rig.position().y, Millimetre);
}

TEST(MovementTest, ADirectionSoonAfterAJumpInPlaceMakesItATwoBlockJump)
{
	RigDesc desc;
	PlayerRig rig(desc);
	RowModel model = modelOf(desc);
	Follower follower(rig, model, desc);
	follower.steps(3);
	follower.step(jump());
	follower.step(forward());
	EXPECT_GT(rig.player->getBody()->getLinearVelocity().z, 2.0f);
	follower.steps(90);
	EXPECT_EQ(0, rig.logicState());
	EXPECT_NEAR(2.0f, rig.position().z, 0.1f);
}

TEST(MovementTest, JumpKindsReachTheirDistancesAndHeights)
{
	struct Case
	{
		const char* name;
		int32_t kind;
		float speed;
		float distance;
	};
	const Case cases[] = {
		{ "two blocks ahead", 2, 4.7f, 2.0f },
		{ "three blocks ahead", 3, 5.8f, 3.0f },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		RigDesc desc;
		PlayerRig rig(desc);
		RowModel model = modelOf(desc);
		Follower follower(rig, model, desc);
		follower.steps(3);
		if (c.kind == 3)
		{
			rig.controller()->getMovementState().setAutoJump(true);
			model.autoJump = true;
			follower.step(Input());
			rig.controller()->getMovementState().setAutoJump(false);
			model.autoJump = false;
		}
		else
			follower.step(jumpForward());
		ASSERT_EQ(2, rig.logicState());

		// The steep one of the two launch angles that reach the distance at the kind's speed.
		const float g = 10.0f;
		const float v = c.speed;
		const float e = v * v * v * v - g * g * c.distance * c.distance;
		const float theta = std::atan2(v * v + std::sqrt(e), g * c.distance);
		const Vector4 launch = rig.player->getBody()->getLinearVelocity();
		EXPECT_NEAR(v * std::sin(theta), launch.y, 1e-4f);
		EXPECT_NEAR(v * std::cos(theta), launch.z, 1e-4f);
		const float flightTime = 2.0f * v * std::sin(theta) / g;
		EXPECT_NEAR(flightTime, model.flightTime, 1e-5f);
		// In the air for the flight time the ball covers the distance.
		EXPECT_NEAR(c.distance, launch.z * flightTime, 1e-4f);

		float highest = 0.0f;
		while (rig.logicState() == 2 && follower.stepCount() < 200)
		{
			follower.step(Input());
			highest = std::max(highest, rig.position().y);
		}
		const float apex = 0.375f + launch.y * launch.y / (2.0f * g);
		EXPECT_NEAR(apex - launch.y * PlayerRig::DeltaTime / 2.0f, highest, g * PlayerRig::DeltaTime * PlayerRig::DeltaTime);
		follower.steps(30);
		EXPECT_EQ(0, rig.logicState());
		// It lands on the block the distance away: ground contact is taken 0.05 above the surface.
		EXPECT_NEAR(c.distance, rig.position().z, 0.1f);
		EXPECT_NEAR(0.375f, rig.position().y, Millimetre);
		EXPECT_EQ(rig.blocks[uint32_t(c.distance)], rig.player->getCurrentVoxaEntity());
	}
}

TEST(MovementTest, JumpsOverAGapAndOntoAHigherBlock)
{
	struct Case
	{
		const char* name;
		std::vector<float> heights;
		std::set<int32_t> gaps;
		float landingHeight;
	};
	const Case cases[] = {
		{ "over a gap", {}, { 1 }, 0.0f },
		{ "onto a higher block", { 0.0f, -1.0f, 0.5f }, {}, 0.5f },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		RigDesc desc;
		desc.heights = c.heights;
		desc.gaps = c.gaps;
		PlayerRig rig(desc);
		RowModel model = modelOf(desc);
		Follower follower(rig, model, desc);
		follower.steps(3);
		follower.step(jumpForward());
		follower.steps(90);
		EXPECT_EQ(0, rig.logicState());
		EXPECT_NEAR(2.0f, rig.position().z, 0.1f);
		EXPECT_NEAR(c.landingHeight + 0.375f, rig.position().y, Millimetre);
	}
}

TEST(MovementTest, AJumpOntoALowerBlockFliesAsOnTheLevelAndThenFallsOntoIt)
{
	RigDesc desc;
	desc.heights = { 0.0f, -2.0f, -0.5f };
	PlayerRig rig(desc);
	RowModel model = modelOf(desc);
	Follower follower(rig, model, desc);
	follower.steps(3);
	follower.step(jumpForward());
	// The flight time is that of a landing at the same height.
	EXPECT_NEAR(2.0f * rig.player->getBody()->getLinearVelocity().y / 10.0f, model.flightTime, 1e-4f);
	EXPECT_TRUE(follower.stepUntil([&] { return rig.logicState() == 3; }, 120));
	follower.steps(60);
	EXPECT_EQ(0, rig.logicState());
	EXPECT_NEAR(2.0f, rig.position().z, 0.1f);
	EXPECT_NEAR(-0.5f + 0.375f, rig.position().y, Millimetre);
}

TEST(MovementTest, RollingOffTheEndFallsAndTheFallIsDetected)
{
	RigDesc desc;
	PlayerRig rig(desc);
	RowModel model = modelOf(desc);
	Follower follower(rig, model, desc);
	follower.steps(3);

	// Checked against the rules up to the last block's edge; rolling over the edge is Bullet's.
	ASSERT_TRUE(follower.stepUntil([&] { return rig.position().z > 4.5f; }, 400, forward()));
	bool fell = false;
	for (int32_t i = 0; i < 60 && !fell; ++i)
	{
		follower.step(forward(), false);
		const MovementState& state = rig.controller()->getMovementState();
		fell = rig.logicState() == 3 && !state.m_onGround && !state.m_blockBelow && rig.position().y < 0.125f;
	}
	ASSERT_TRUE(fell);

	// From there the ball falls freely: straight down, 10 units/s² faster each second, integrated
	// as the physics step does (velocity first, then position).
	physics::DynamicBody* body = rig.player->getBody();
	float y = rig.position().y;
	float vy = body->getLinearVelocity().y;
	const float z = rig.position().z;
	for (int32_t i = 0; i < 30; ++i)
	{
		follower.step(forward(), false);
		vy -= 10.0f * PlayerRig::DeltaTime;
		y += vy * PlayerRig::DeltaTime;
		EXPECT_NEAR(y, rig.position().y, Millimetre) << i;
		EXPECT_NEAR(z, rig.position().z, Millimetre) << i;
		EXPECT_EQ(3, rig.logicState());
		EXPECT_FALSE(rig.controller()->getMovementState().m_onGround);
	}
	EXPECT_LT(rig.position().y, -1.0f);
}

}
