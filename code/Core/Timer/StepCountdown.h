#pragma once

#include <cstdint>

namespace korvane
{

/*! Counts the steps of a loop between two looks at a time limit (TimeLimit). A look costs a few
 * nanoseconds, as much as a cheap step: such a loop looks once every stepsPerLook steps, and a
 * step that may cost more than a few cheap ones counts by its weight or asks for a look itself.
 */
class StepCountdown
{
public:
	explicit StepCountdown(int64_t stepsPerLook) : m_stepsPerLook(stepsPerLook), m_left(stepsPerLook) {}

	//! Counts `count` steps: true when a look is due, and the count then starts over.
	bool step(int64_t count = 1)
	{
		if ((m_left -= count) > 0)
			return false;
		m_left = m_stepsPerLook;
		return true;
	}

	//! For a look made now: the next one is due a whole count of steps later.
	void restart() { m_left = m_stepsPerLook; }

private:
	int64_t m_stepsPerLook;
	int64_t m_left;
};

}
