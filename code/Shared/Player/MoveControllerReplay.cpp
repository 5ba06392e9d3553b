/*
 * Plays a stored run back: reset returns the storage cursor to the first slot, and each move then
 * copies the slot at the cursor over the controller's movement state, from which the owner can
 * read the recorded pose.
 */
#include "Shared/Input/InputState.h"
#include "Shared/Player/MoveControllerReplay.h"
#include "Shared/Player/MovementStateStorage.h"

namespace game
{

using namespace korvane;

// Stored type tests know the replay controller as a plain object.
KORVANE_IMPLEMENT_RTTI_CLASS(L"game.MoveControllerReplay", MoveControllerReplay, Object)

MoveControllerReplay::MoveControllerReplay(InputState* inputState, MovementStateStorage* storage)
:	MoveController(inputState, storage)
{
}

void MoveControllerReplay::reset(const Transform& transform, float radius)
{
	if (m_inputState)
		m_inputState->reset(false);
	m_movementState->reset(transform, radius);
	if (m_storage)
		m_storage->rewind();
}

void MoveControllerReplay::step(float deltaTime, physics::DynamicBody* body, GameContext* context)
{
}

void MoveControllerReplay::move(float deltaTime, physics::DynamicBody* body, GameContext* context)
{
	// The copy replaces the whole state, script switches and radius included.
	if (m_storage)
		m_storage->playNext(*m_movementState);
}

}
