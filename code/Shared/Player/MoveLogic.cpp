/*
 * Turns held input into grid moves with a machine of four states: idle, rolling, flying and
 * falling. Each update first advances the heading and then runs the handler of the current state,
 * which reads the contact flags and positions in the movement state and acts on the body through
 * velocities, forces and impulses. Handlers change state through jump, startRolling, stop and
 * startFalling. The heading keeps two directions apart: turnTo follows the turn inputs, while
 * moveDirection, set by aim, is the frame in which the ball's place on its block is measured.
 */
#include <cmath>
#include "Physics/DynamicBody.h"
#include "Physics/PhysicsManager.h"
#include "Physics/QueryResult.h"
#include "Shared/Data/GameInfo.h"
#include "Shared/Data/StaticGameInfo.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/GameEnvironment.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/Heading.h"
#include "Shared/Player/MoveLogic.h"
#include "Shared/Player/MovementState.h"
#include "Shared/Player/PlayerEntity.h"

namespace game
{

using namespace korvane;

namespace
{

constexpr float Pi = 3.14159265f;
// The flight time in jump has this value folded in: its 20 is 2g and its 0.1 is 1/g, so they must
// change together.
constexpr float Gravity = 10.0f;

const Vector4 c_axisY(0.0f, 1.0f, 0.0f, 0.0f);

enum Action : int32_t
{
	AcJump = 15,
	AcForward = 16,
	AcBack = 17,
	AcLeft = 18,
	AcRight = 19,
	AcTurnLeft = 20,
	AcTurnRight = 21
};

Quaternion rotationAboutY(float angle)
{
	return Quaternion::fromAxisAngle(c_axisY, angle);
}

bool anyDown(const InputState* inputState, int32_t action)
{
	return inputState->isHeld(action);
}

//! A translation as a point.
Vector4 positionOf(const physics::DynamicBody* body)
{
	return body->getTransform().getTranslation().asPoint();
}

Vector4 blockPosition(const VoxaEntity* block)
{
	return block->getTranslation().asPoint();
}

void incrementStat(GameContext* context, bool jump)
{
	GameEnvironment* gameEnvironment = context ? context->getGameEnvironment() : nullptr;
	if (!gameEnvironment)
		return;
	if (jump)
		gameEnvironment->increaseStatJumps();
	else
		gameEnvironment->increaseStatRolls();
}

}

MoveLogic::MoveLogic(Heading* heading, InputState* inputState, MovementState* movementState)
:	m_heading(heading)
,	m_inputState(inputState)
,	m_movementState(movementState)
{
}

void MoveLogic::update(physics::DynamicBody* body, GameContext* context, float deltaTime)
{
	advanceHeading(deltaTime, context);

	const Step step = { body, context, checkedCast<PlayerEntity>(body->getUserObject()), deltaTime };
	// Kept so that the end of a roll is noticed in one place, whichever handler or helper caused
	// it.
	const int32_t stateBefore = m_state;
	switch (m_state)
	{
	case StIdle:
		idle(step);
		break;
	case StRolling:
		rolling(step);
		break;
	case StFlying:
		flying(step);
		break;
	case StFalling:
		falling(step);
		break;
	default:
		break;
	}

	if (stateBefore == StRolling && m_state != StRolling && step.player)
	{
		step.player->requestRollSoundStop();
		step.player->setRolling(false);
	}
}

float MoveLogic::launchAngle(float& inOutSpeed, float distance, float height)
{
	const float speed = inOutSpeed;
	for (int32_t i = 0; i < 50; ++i)
	{
		// At 4.7 a distance of 2.3 on level ground gives 488 - 529, which is out of reach; the
		// next try, 4.8, gives 531 - 529 and is taken.
		const float v = speed + 0.1f * float(i);
		const float v2 = v * v;
		const float e = v2 * v2 - Gravity * (2.0f * height * v2 + Gravity * distance * distance);
		if (e >= 0.0f)
		{
			inOutSpeed = v;
			// The plus sign picks the higher of the two arcs that hit the point. For speed 4.7,
			// distance 2 and height 0 this is atan2(22.1 + 9.4, 20), about 58 degrees. With
			// distance 0 atan2 still works and gives straight up.
			return std::atan2(v2 + std::sqrt(e), Gravity * distance);
		}
	}
	inOutSpeed = speed + 5.0f;
	return Pi / 2.0f;
}

void MoveLogic::advanceHeading(float deltaTime, GameContext* context)
{
	// Each quarter turn is multiplied onto the result of the last, so without this rounding would
	// slowly pull the quaternions off unit length.
	m_heading->turnFrom = m_heading->turnFrom.normalized();
	m_heading->turnTo = m_heading->turnTo.normalized();
	if (m_heading->turnRemaining > 0.0f)
	{
		m_heading->turnRemaining -= deltaTime;
		if (m_heading->turnRemaining < 0.0f)
			m_heading->turnFrom = m_heading->turnTo;
	}

	// A held turn input turns once; it must be let go before it turns again.
	if (!anyDown(m_inputState, AcTurnLeft))
		m_turnLeftArmed = true;
	if (!anyDown(m_inputState, AcTurnRight))
		m_turnRightArmed = true;
	// One turn at a time. The arming above still sees a release during the turn, so an input
	// pressed again and held starts the next turn as soon as this one is over.
	if (m_heading->turnRemaining > 0.0f)
		return;

	// Opposite inputs cancel: 1 - 1 gives 0 and no turn.
	const float balance = m_inputState->getValue(AcTurnRight) - m_inputState->getValue(AcTurnLeft);
	float angle = 0.0f;
	if (balance >= 0.5f && m_turnRightArmed)
	{
		angle = Pi / 2.0f;
		m_turnRightArmed = false;
	}
	else if (balance <= -0.5f && m_turnLeftArmed)
	{
		angle = -Pi / 2.0f;
		m_turnLeftArmed = false;
	}
	else
		return;

	// Without a game description the turn takes the description's default time.
	static const float s_defaultDuration = GameInfo().m_lockedTurnDuration;
	float duration = s_defaultDuration;
	if (GameEnvironment* gameEnvironment = context ? context->getGameEnvironment() : nullptr)
	{
		if (gameEnvironment->getStaticGameInfo() && gameEnvironment->getStaticGameInfo()->getGameInfo())
			duration = gameEnvironment->getStaticGameInfo()->getGameInfo()->m_lockedTurnDuration;
	}
	m_heading->turnRemaining = m_heading->turnDuration = duration;
	m_heading->turnTo = m_heading->turnFrom * rotationAboutY(angle);
}

void MoveLogic::idle(const Step& step)
{
	// Repeated on every idle step, so whatever speed the last physics step added is dropped.
	// startFalling reads its speed from the body, so a fall from rest starts at 0.
	step.body->setLinearVelocity(Vector4::zero());

	float angle = 0.0f;
	const bool direction = getInputDirection(angle);
	// The order is the priority: missing ground beats the script switches, these beat the input,
	// and a held jump beats a roll.
	if (!m_movementState->m_onGround)
		startFalling(step);
	else if (m_movementState->m_autoMove)
		startRolling(step);
	else if (m_movementState->m_autoJump)
		jump(step, 3);
	else if (isJumpHeld())
	{
		if (direction)
		{
			// Must come before the jump, which measures its distance in moveDirection's frame.
			aim(angle);
			jump(step, 2);
		}
		else
			jump(step, 0);
	}
	else if (m_movementState->m_allowMove && direction)
	{
		aim(angle);
		startRolling(step);
	}

	// Only a ball that stays idle loses its spin; a jump started above has just added its own.
	if (m_state == StIdle)
		step.body->setAngularVelocity(Vector4::zero());
}

void MoveLogic::rolling(const Step& step)
{
	const Vector4 velocity = step.body->getLinearVelocity();
	const float speed = length3(velocity);
	const Vector4 position = positionOf(step.body);
	const Vector4 offset = getLocalOffset();
	// The place along the travel direction: negative before the block's centre, positive past it.
	const float z = offset.z;

	if (m_rollGraceTime >= 0.0f)
		m_rollGraceTime -= step.deltaTime;
	if (m_rollGraceTime < 0.0f && !m_movementState->m_blockBelow)
	{
		startFalling(step);
		return;
	}

	float angle = 0.0f;
	const bool direction = getInputDirection(angle);
	if (isJumpHeld() && m_movementState->m_allowJump && z > -0.1f && m_movementState->m_onGround)
	{
		// While turning is allowed, a jump out of a roll also needs a held direction that agrees
		// with the travel; otherwise the jump input alone will do.
		if (!m_movementState->m_allowTurn || (direction && directionMatches(angle)))
		{
			jump(step, 2);
			return;
		}
	}
	if (z >= 0.0f && z <= 0.5f && m_movementState->m_autoJump)
	{
		jump(step, 3);
		return;
	}

	const Vector4 forward = getForward();
	Vector4 change = Vector4::zero();
	// Steers the speed towards 2. At speed 4 the factor is -0.5 and the excess goes in one step;
	// from rest at most 0.7 is asked for per step, so 0.7, 1.4, then 2.0.
	if (speed > 2.0f)
		change = velocity * SimdScalar((2.0f - speed) / speed);
	else if (speed < 2.0f)
		change = forward * SimdScalar(std::min(2.0f - speed, 0.7f));

	bool keepRolling = m_movementState->m_autoMove;
	if (m_movementState->m_allowMove && direction)
		keepRolling = m_movementState->m_autoMove || directionMatches(angle);

	// Braking over the last 0.2 units before a centre where the ball is to stop.
	if (z >= -0.2f && z < 0.0f && !keepRolling && speed > 0.5f)
		change = velocity * SimdScalar(-0.2f);

	// A centre counts as reached when z goes from negative to zero or more. A roll that starts at
	// z = 0 therefore leaves its first centre without stopping there.
	if (z < 0.0f)
		m_passedBehind = true;
	else if (m_passedBehind)
	{
		incrementStat(step.context, false);
		m_passedBehind = false;
		if (!keepRolling)
		{
			stop(step);
			return;
		}
	}

	// Local z crossed with y gives minus x, so an offset.x of 0.1 makes the pull below ask for a
	// speed change of 0.5 along side, back towards the line.
	const Vector4 side = cross(forward, getUp());
	// Takes out the sideways part of the velocity; dividing by side's squared length keeps this
	// right if side is not a unit vector.
	step.body->setLinearVelocity(velocity - side * SimdScalar(dot3(side, velocity) / dot3(side, side)));

	// Turns a wanted speed change into the force that makes it in one step, mass / time. With
	// inverse mass 0.5 and 1/60 s this is 120, so a change of 0.7 takes a force of 84. Neither
	// factor may be 0.
	const float scale = 1.0f / (step.body->getInverseMass() * step.deltaTime);
	step.body->addForceAt(position, change * SimdScalar(scale), false);
	// Pulls the ball back onto the centre line of its row of blocks.
	step.body->addForceAt(position, side * SimdScalar(5.0f * offset.x * scale), false);
}

void MoveLogic::flying(const Step& step)
{
	m_stateTime += step.deltaTime;

	float angle = 0.0f;
	if (m_stateTime < 0.1f && m_canRedirect && getInputDirection(angle))
	{
		// A jump in place becomes a forward jump when a direction comes soon enough.
		aim(angle);
		jump(step, 2);
		return;
	}

	// Ground contact in the first 0.2 s is taken as the take-off, not as a landing.
	if (m_movementState->m_onGround && m_stateTime > 0.2f && !m_movementState->m_blocked)
	{
		const float z = getLocalOffset().z;
		// A landing with z from -0.1 to 0.5 stops the ball, one outside rolls on. With jump held
		// it stops as well, and idle can then jump again.
		if (((z > 0.5f || z < -0.1f) && !isJumpHeld()) || m_movementState->m_autoMove)
		{
			step.body->setLinearVelocity(Vector4::zero());
			startRolling(step);
		}
		else
			stop(step);
	}
	else if (m_stateTime >= m_flightTime || m_movementState->m_blocked)
		startFalling(step);
}

void MoveLogic::falling(const Step& step)
{
	const Vector4 up = getUp();
	if (m_steering && !m_dropping)
	{
		// Keeps the ball on the straight line to its landing point.
		const Transform transform = step.body->getTransform();
		const Vector4 p = transform.getTranslation().asPoint();
		const float fromStart = length3(p - m_fallStart);
		const float sum = length3(p - m_fallTarget) + fromStart;
		// The share of the way covered: 1 from the start and 3 from the target gives 1/4. If both
		// points coincide with the ball the sum is 0, and 1 avoids the division.
		const float f = sum > 0.0f ? fromStart / sum : 1.0f;
		const Vector4 onLine = m_fallStart * SimdScalar(1.0f - f) + m_fallTarget * SimdScalar(f);
		step.body->setTransform(Transform(onLine, transform.getRotation()));
		if (m_movementState->m_blockBelow && f > 0.4f)
			m_steering = false;
	}

	// At a wall the whole speed is turned downwards, so the ball slides down instead of pressing
	// against it.
	if (m_movementState->m_blocked)
		step.body->setLinearVelocity(-up * SimdScalar(length3(step.body->getLinearVelocity())));
	else if (m_movementState->m_blockBelow)
	{
		// A dropping ball rolls on as soon as a block is below. Any other fall waits until the
		// ball is within half a unit of the centre along its travel.
		if (m_dropping)
			startRolling(step);
		else
		{
			const float z = getLocalOffset().z;
			if (z >= -0.5f && z <= 0.5f)
			{
				if (z < -0.1f)
					startRolling(step);
				else
					stop(step);
			}
		}
	}
}

void MoveLogic::jump(const Step& step, int32_t kind)
{
	if (step.player)
		step.player->setJumped(true);
	incrementStat(step.context, true);

	const Vector4 up = getUp();
	const Vector4 forward = getForward();
	const Vector4 position = m_movementState->m_position;
	const float radius = m_movementState->m_radius;
	// Counted from the block's centre, not from the ball: a two-block jump at z = -0.1 covers 2.1,
	// at z = 0.3 only 1.7.
	float distance = float(kind) - getLocalOffset().z;
	float height = 0.0f;

	physics::PhysicsManager* physicsManager = step.context ? step.context->getPhysicsManager() : nullptr;
	if (distance > 1.0f && physicsManager)
	{
		// Where the ball lands: on the block found below the landing point, higher or lower.
		physics::QueryResult result;
		const Vector4 from = position + forward * SimdScalar(distance) + up * SimdScalar(0.5f);
		if (physicsManager->queryRay(from, -up, 10.0f, nullptr, result) && result.distance < 2.0f)
		{
			if (const VoxaEntity* block = result.body ? checkedCast<VoxaEntity>(result.body->getUserObject()) : nullptr)
			{
				const Vector4 target = blockPosition(block) + result.normal * SimdScalar(radius + 0.125f);
				distance = dot3(target - position, forward);
				// On level ground the ray travels radius + 0.5. Only a hit more than 0.05 nearer,
				// so a higher block, gives the arc a height; with radius 0.25 a hit at 0.6 does,
				// one at 0.75 does not.
				if (result.distance < radius + 0.5f - 0.05f)
					height = dot3(target - position, up);
			}
		}
	}

	// Level jumps of 2 and 3 need at least sqrt(10 * 2) = 4.47 and sqrt(10 * 3) = 5.48, so these
	// speeds reach with a little to spare. launchAngle raises them where they fall short.
	float speed = kind == 0 ? 4.0f : (kind == 2 ? 4.7f : 5.8f);
	const float theta = launchAngle(speed, distance, height);
	const float horizontal = speed * std::cos(theta);
	const float vertical = speed * std::sin(theta);
	m_stateTime = 0.0f;
	// The later time at which the arc passes the landing height. A vertical speed of 4 with height
	// 0 gives (4 + 4) * 0.1 = 0.8 s.
	m_flightTime = (vertical + std::sqrt(std::max(vertical * vertical - 20.0f * height, 0.0f))) * 0.1f;
	step.body->setLinearVelocity(up * SimdScalar(vertical) + forward * SimdScalar(horizontal));

	if (kind == 2 || kind == 3)
	{
		const Vector4 spin = step.body->getAngularVelocity();
		const float spinSquared = dot3(spin, spin);
		if (spinSquared < 10.0f * speed)
			step.body->addAngularImpulse(cross(up, forward) * SimdScalar(10.0f * speed - spinSquared), false);
	}

	// Set before flying runs, since that may call jump again for a redirect; the inner call's
	// false must stand, which also limits a jump to one redirect.
	m_canRedirect = kind == 0;
	m_state = StFlying;
	flying(step);
}

void MoveLogic::startRolling(const Step& step)
{
	m_state = StRolling;
	m_passedBehind = false;
	// For 1/6 s, about ten steps at 60 a second, a missing block below does not end the roll.
	m_rollGraceTime = 1.0f / 6.0f;
	if (step.player)
	{
		step.player->requestRollSoundStart();
		step.player->setRolling(true);
	}
}

void MoveLogic::stop(const Step& step)
{
	m_state = StIdle;
	// The spin is left to the next idle step.
	step.body->setLinearVelocity(Vector4::zero());
}

void MoveLogic::startFalling(const Step& step)
{
	const Vector4 up = getUp();
	const float radius = m_movementState->m_radius;
	const bool blocked = m_movementState->m_blocked;
	const Vector4 p = positionOf(step.body);
	const float speed = length3(step.body->getLinearVelocity());
	m_steering = false;

	physics::PhysicsManager* physicsManager = step.context ? step.context->getPhysicsManager() : nullptr;
	physics::QueryResult result;
	if (physicsManager && physicsManager->querySweep(p - up * SimdScalar(0.5f), -up, 10.0f, radius * 0.5f, 1, step.body, result))
	{
		const VoxaEntity* block = result.body ? checkedCast<VoxaEntity>(result.body->getUserObject()) : nullptr;
		if (block && !blocked)
		{
			m_steering = true;
			m_fallStart = p;
			m_fallTarget = blockPosition(block) + result.normal * SimdScalar(radius + 0.125f);
			// Keeps the speed and only changes its direction; falling then holds the ball on this
			// line.
			step.body->setLinearVelocity(normalize3(m_fallTarget - m_fallStart) * SimdScalar(speed));
		}
	}
	if (!m_steering)
		step.body->setLinearVelocity(-up * SimdScalar(speed));

	// Reads the state being left, so it must come before m_state changes. A roll drops when it has
	// no landing block or hits a wall, the other states only at a wall.
	m_dropping = m_state == StRolling ? (!m_steering || blocked) : blocked;
	// A half turn about the local up, so that the ball travels away from the wall once it rolls
	// again.
	if (blocked)
		m_heading->moveDirection = m_heading->moveDirection * rotationAboutY(Pi);
	m_state = StFalling;
}

bool MoveLogic::getInputDirection(float& outAngle) const
{
	const struct
	{
		int32_t action;
		float angle;
	} directions[] = {
		{ AcForward, 0.0f },
		{ AcBack, -Pi },
		{ AcRight, Pi / 2.0f },
		{ AcLeft, -Pi / 2.0f },
	};
	// The first match wins, so forward and right together give forward. Without a match outAngle
	// is left untouched.
	for (const auto& direction : directions)
	{
		if (m_inputState->getValue(direction.action) > 0.5f)
		{
			outAngle = direction.angle;
			return true;
		}
	}
	return false;
}

void MoveLogic::aim(float angle)
{
	// The factor on the right turns about the heading's own up, on tilted blocks too. Using turnTo
	// lets input given during a turn already act in the new direction.
	m_heading->moveDirection = m_heading->turnTo * rotationAboutY(angle);
}

bool MoveLogic::directionMatches(float angle) const
{
	const Vector4 wanted = (m_heading->turnTo * rotationAboutY(angle)).rotate(Vector4(0.0f, 0.0f, 1.0f, 0.0f));
	// Quarter turns give products near 1, 0 or -1, so 0.9 accepts only the same direction and
	// leaves room for rounding.
	return dot3(wanted, getForward()) > 0.9f;
}

bool MoveLogic::isJumpHeld() const
{
	return anyDown(m_inputState, AcJump);
}

Vector4 MoveLogic::getLocalOffset() const
{
	const Vector4 offset = (m_movementState->m_contactPosition - m_movementState->m_groundPosition).asDirection();
	// The conjugate undoes the rotation only while moveDirection has unit length.
	return m_heading->moveDirection.conjugate().rotate(offset);
}

Vector4 MoveLogic::getUp() const
{
	return m_heading->getUp();
}

Vector4 MoveLogic::getForward() const
{
	return m_heading->getForward();
}

}
