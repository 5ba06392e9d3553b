#pragma once

#include <cstdint>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

/*! Measures seconds on the system's monotonic clock. A timer belongs to one thread. */
class Timer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Timer();

	//! Restarts both measures.
	void start();

	//! Seconds since the last start.
	double getElapsedTime() const;

	//! Seconds since the last start or delta query, whichever came later.
	double getDeltaTime();

	//! Clock ticks per second.
	int64_t getFrequency() const { return m_frequency; }

private:
	int64_t m_frequency;
	int64_t m_first = 0;
	int64_t m_last = 0;
};

}
