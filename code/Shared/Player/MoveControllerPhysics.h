#pragma once

#include "Core/Ref.h"
#include "Shared/Player/Heading.h"
#include "Shared/Player/MoveController.h"

namespace game
{

class MoveLogic;

/*! Drives the player's ball: reads its input state, turns it into grid moves on the blocks
 * (its MoveLogic), analyses the ground contact after each physics step and appends the movement
 * state to its recording once per step.
 */
class MoveControllerPhysics : public MoveController
{
	KORVANE_RTTI_CLASS;

public:
	MoveControllerPhysics(InputState* inputState, MovementStateStorage* storage);

	~MoveControllerPhysics() override;

	void destroy() override;

	//! The heading becomes the transform's rotation; the logic keeps its state.
	void reset(const korvane::Transform& transform, float radius) override;

	//! Ground block, wall test, re-alignment to a tilted block, gravity along its down.
	void step(float deltaTime, korvane::physics::DynamicBody* body, GameContext* context) override;

	//! The locked camera modes' input, the logic, then the record of this step.
	void move(float deltaTime, korvane::physics::DynamicBody* body, GameContext* context) override;

	//! The sweep's block, else the first block the ball touched in the physics step.
	VoxaEntity* findGroundBlock(GameContext* context, korvane::physics::DynamicBody* body, float radius) override;

	//! Called from the ball's collision callback; keeps the first two different blocks of a step.
	void touchBlock(VoxaEntity* block);

	const Heading& getHeading() const { return m_heading; }

	MoveLogic* getLogic() const { return m_logic; }

private:
	korvane::Ref<MoveLogic> m_logic;
	korvane::Ref<VoxaEntity> m_touchedBlocks[2];
	Heading m_heading;

	//! turnTo and moveDirection rebuilt around the new up and snapped to the block's axes.
	void realign(const korvane::Vector4& up, const korvane::Quaternion& blockRotation);
};

}
