/*
 * Holds what ball controllers share: input, storage, the movement state and two queries for the
 * block under the ball. Both start at the body's position and look against the up direction of the
 * movement state's heading, one sweeping a sphere a short way, the other casting a longer ray and
 * judging its hit distance. A hit on a block that does not allow entering counts as no block.
 */
#include "Physics/DynamicBody.h"
#include "Physics/PhysicsManager.h"
#include "Physics/QueryResult.h"
#include "Shared/Entity/VoxaEntity.h"
#include "Shared/GameContext.h"
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveController.h"
#include "Shared/Player/MovementStateStorage.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.MoveController", MoveController, Object)

namespace
{

//! The block a query hit, when it can be entered.
VoxaEntity* enterableBlock(const physics::QueryResult& result)
{
	VoxaEntity* block = result.body ? checkedCast<VoxaEntity>(result.body->getUserObject()) : nullptr;
	return block && block->allowedToEnter() ? block : nullptr;
}

}

MoveController::MoveController(InputState* inputState, MovementStateStorage* storage)
:	m_inputState(inputState)
,	m_storage(storage)
,	m_movementState(new MovementState())
{
}

MoveController::~MoveController() = default;

void MoveController::destroy()
{
	// The movement state is kept, because getMovementState dereferences it without a test.
	m_inputState = nullptr;
	m_storage = nullptr;
	m_wallBlock = nullptr;
}

VoxaEntity* MoveController::findGroundBlock(GameContext* context, physics::DynamicBody* body, float radius)
{
	physics::PhysicsManager* physicsManager = context ? context->getPhysicsManager() : nullptr;
	if (!body || !physicsManager)
		return nullptr;
	physics::QueryResult result;
	if (!physicsManager->querySweep(body->getTransform().getTranslation().asPoint(), -getStateUp(), 0.05f, radius, 1, body, result))
		return nullptr;
	return enterableBlock(result);
}

VoxaEntity* MoveController::findBlockBelow(physics::DynamicBody* body, GameContext* context, float radius)
{
	physics::PhysicsManager* physicsManager = context ? context->getPhysicsManager() : nullptr;
	if (!body || !physicsManager)
		return nullptr;
	physics::QueryResult result;
	if (!physicsManager->queryRay(body->getTransform().getTranslation().asPoint(), -getStateUp(), 10.0f, body, result))
		return nullptr;
	// The ray starts at the body's position, so taking off the radius leaves the gap beneath the
	// ball. With radius 0.5 a hit at 0.52 passes and one at 0.6 does not.
	if (result.distance - radius >= 0.05f)
		return nullptr;
	return enterableBlock(result);
}

Vector4 MoveController::getStateUp() const
{
	return m_movementState->m_heading.rotate(Vector4(0.0f, 1.0f, 0.0f, 0.0f));
}

}
