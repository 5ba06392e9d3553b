/*
 * Adapts the core Timer to IClock by plain forwarding, so the timer alone decides what a delta is.
 */
#pragma once

#include "Core/Timer/Timer.h"
#include "Framework/IClock.h"

namespace palisar
{

//! The system's monotonic clock.
class TimerClock : public IClock
{
	KORVANE_RTTI_CLASS;

public:
	void start() override { m_timer.start(); }

	double getDeltaTime() override { return m_timer.getDeltaTime(); }

private:
	korvane::Timer m_timer;
};

}
