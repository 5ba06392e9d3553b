#pragma once

#include "Core/Math/Transform.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Shared/Player/MovementState.h"

namespace korvane::physics
{
class DynamicBody;
}

namespace game
{

class GameContext;
class InputState;
class MovementStateStorage;
class VoxaEntity;

/*! Moves one ball once per fixed step and owns its movement state, which scripts, the camera
 * and the ball's look read. The player's ball is driven by input and physics, a ghost by a
 * recording.
 */
class MoveController : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	MoveController(InputState* inputState, MovementStateStorage* storage);

	~MoveController() override;

	virtual void destroy();

	//! Clears the input state's hold latches and resets the movement state.
	virtual void reset(const korvane::Transform& transform, float radius) = 0;

	//! Ground-contact analysis after the physics step.
	virtual void step(float deltaTime, korvane::physics::DynamicBody* body, GameContext* context) = 0;

	//! The movement of this step.
	virtual void move(float deltaTime, korvane::physics::DynamicBody* body, GameContext* context) = 0;

	//! The enterable block the ball rests on, by a short sphere sweep along down; null without a body.
	virtual VoxaEntity* findGroundBlock(GameContext* context, korvane::physics::DynamicBody* body, float radius);

	//! The enterable block right under the ball, by a ray along down.
	VoxaEntity* findBlockBelow(korvane::physics::DynamicBody* body, GameContext* context, float radius);

	MovementState& getMovementState() { return *m_movementState; }

	const MovementState& getMovementState() const { return *m_movementState; }

	InputState* getInputState() const { return m_inputState; }

	MovementStateStorage* getStorage() const { return m_storage; }

	//! The block that stopped the ball sideways in the last step, or null.
	VoxaEntity* getWallBlock() const { return m_wallBlock; }

protected:
	korvane::Ref<InputState> m_inputState;
	korvane::Ref<MovementStateStorage> m_storage;
	// Shared: scripts hold the state they were handed (the ball's getMovementState), which must
	// stay valid however long their context outlives this controller.
	korvane::Ref<MovementState> m_movementState;
	korvane::Ref<VoxaEntity> m_wallBlock;

	//! The heading's up in the movement state.
	korvane::Vector4 getStateUp() const;
};

}
