#pragma once

#include "Shared/Player/MoveController.h"

namespace game
{

/*! Drives a ghost: plays its recording back one movement state per step, in step with the
 * simulation. The ghost's body, if it has one, is not driven.
 */
class MoveControllerReplay : public MoveController
{
	KORVANE_RTTI_CLASS;

public:
	MoveControllerReplay(InputState* inputState, MovementStateStorage* storage);

	//! Also rewinds the recording.
	void reset(const korvane::Transform& transform, float radius) override;

	void step(float deltaTime, korvane::physics::DynamicBody* body, GameContext* context) override;

	//! The next recorded state; nothing without a recording.
	void move(float deltaTime, korvane::physics::DynamicBody* body, GameContext* context) override;
};

}
