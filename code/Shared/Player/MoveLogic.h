#pragma once

#include <cstdint>
#include "Core/Math/Vector4.h"
#include "Core/Object.h"

namespace korvane::physics
{
class DynamicBody;
}

namespace game
{

class GameContext;
class InputState;
class MovementState;
class PlayerEntity;
struct Heading;

/*! The ball's grid moves: it rolls from block centre to block centre, stops at a centre unless
 * the input goes on, turns in quarter turns, jumps in place or one to three blocks ahead and
 * falls, all as velocities, forces and impulses on the ball's body. Owned by the physics
 * controller, whose heading, input state and movement state it works on.
 */
class MoveLogic : public korvane::Object
{
public:
	enum State : int32_t
	{
		StIdle = 0,
		StRolling = 1,
		StFlying = 2,
		StFalling = 3
	};

	MoveLogic(Heading* heading, InputState* inputState, MovementState* movementState);

	//! One step: the heading's turn, turn requests, then the handler of the current state.
	void update(korvane::physics::DynamicBody* body, GameContext* context, float deltaTime);

	State getState() const { return State(m_state); }

	float getFlightTime() const { return m_flightTime; }

	/*! The steep launch angle that reaches the distance and height at the speed; the speed is
	 * raised in steps of 0.1 while none does, up to 50 times, and then the angle is straight up.
	 */
	static float launchAngle(float& inOutSpeed, float distance, float height);

private:
	float m_stateTime = 0.0f;
	float m_flightTime = 0.0f;
	bool m_canRedirect = false;
	bool m_passedBehind = false;
	float m_rollGraceTime = 0.0f;
	int32_t m_state = StIdle;
	Heading* m_heading;
	InputState* m_inputState;
	MovementState* m_movementState;
	bool m_dropping = false;
	bool m_steering = false;
	bool m_turnLeftArmed = false;
	bool m_turnRightArmed = false;
	korvane::Vector4 m_fallStart;
	korvane::Vector4 m_fallTarget;

	//! What one step of the logic works with, gathered once.
	struct Step
	{
		korvane::physics::DynamicBody* body;
		GameContext* context;
		PlayerEntity* player;
		float deltaTime;
	};

	void advanceHeading(float deltaTime, GameContext* context);

	void idle(const Step& step);

	void rolling(const Step& step);

	void flying(const Step& step);

	void falling(const Step& step);

	void jump(const Step& step, int32_t kind);

	void startRolling(const Step& step);

	void stop(const Step& step);

	void startFalling(const Step& step);

	//! Whether a direction is given, and its angle about up.
	bool getInputDirection(float& outAngle) const;

	//! moveDirection follows the turn's end turned by the angle.
	void aim(float angle);

	bool directionMatches(float angle) const;

	bool isJumpHeld() const;

	//! The contact position from the ground block's centre in moveDirection's frame.
	korvane::Vector4 getLocalOffset() const;

	korvane::Vector4 getUp() const;

	korvane::Vector4 getForward() const;
};

}
