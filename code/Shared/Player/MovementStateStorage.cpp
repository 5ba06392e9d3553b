/*
 * Recording and playback share one cursor, so playing a run from its start needs a rewind in
 * between.
 */
#include "Shared/Player/MovementStateStorage.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.MovementStateStorage", MovementStateStorage, Object)

void MovementStateStorage::record(const MovementState& state)
{
	if (m_cursor < Capacity)
		m_states[m_cursor++] = state;
}

void MovementStateStorage::playNext(MovementState& outState)
{
	outState = m_states[m_cursor];
	m_cursor = (m_cursor + 1) % Capacity;
}

}
