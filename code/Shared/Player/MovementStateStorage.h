#pragma once

#include <cstdint>
#include "Shared/Player/MovementState.h"

namespace game
{

/*! One attempt of the player in memory: a movement state per fixed step, up to 100 seconds at
 * 60 steps a second. The array is part of the object, so a storage is one allocation and
 * recording or playing back copies a record and allocates nothing.
 */
class alignas(16) MovementStateStorage : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t Capacity = 6000;

	//! Stores the state at the cursor and advances it; a full storage records nothing more.
	void record(const MovementState& state);

	//! The state at the cursor; the cursor wraps from the last slot back to the first.
	void playNext(MovementState& outState);

	void rewind() { m_cursor = 0; }

	int32_t getCursor() const { return m_cursor; }

	const MovementState& getState(int32_t index) const { return m_states[index]; }

private:
	MovementState m_states[Capacity];
	int32_t m_cursor = 0;
};

}
