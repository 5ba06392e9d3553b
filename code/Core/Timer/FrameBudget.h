#pragma once

#include <cstdint>
#include "Core/Timer/TimeLimit.h"

namespace korvane
{

/*! The processor time that every call into scripts of one frame shares, on the thread that runs the
 * frame (the game's main thread): the script contexts' calls over all of the frame's steps and the
 * movies' frames. The frame opens it (Frame), which reads the thread's processor clock once; its
 * time counts from there, so what the frame does besides scripts counts as well, which is little
 * beside a budget of seconds. A call about to start asks admit(); one that runs keeps the frame's
 * limit besides its own (TimeLimit::bound), and stops where the frame's time ends. Calls refused for
 * a spent budget run nothing and are said in one warning as the frame closes: a spent frame took at
 * least the budget's time, so that line comes no more often than once in as many seconds.
 *
 * Outside a frame (other threads, tools, most tests) there is no budget: calls keep their own limits.
 */
class FrameBudget
{
public:
	class Frame;

	//! The budget of the frame open on the calling thread, or null.
	static FrameBudget* current();

	//! For a call into scripts about to start: false once the budget is spent, and the call is counted as not run.
	bool admit()
	{
		if (!m_limit.reached())
			return true;
		++m_refused;
		return false;
	}

	//! True once the frame's time is spent.
	bool spent() { return m_limit.reached(); }

	//! The frame's limit, to bind a call's own to (TimeLimit::bound).
	const TimeLimit& limit() const { return m_limit; }

	double seconds() const { return m_seconds; }

private:
	TimeLimit m_limit;
	double m_seconds = 0.0;
	uint32_t m_refused = 0;
};

//! Opens a budget of `seconds` on the calling thread while it lives; the budget it covered comes back at its end.
class FrameBudget::Frame
{
public:
	explicit Frame(double seconds);

	~Frame();

	Frame(const Frame&) = delete;
	Frame& operator=(const Frame&) = delete;

private:
	FrameBudget m_budget;
	FrameBudget* m_outer;
};

}
