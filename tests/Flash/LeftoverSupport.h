#pragma once

#include <cstdint>
#include <functional>
#include "Flash/Action/ActionContext.h"
#include "MoviePlayerSupport.h"

// For the movie tests of what ended movies leave behind: movies played until they have built what
// they build, and frames until the thread's leftovers are collected.

namespace korvane::flash::test
{

//! Frames enough for a movie to finish what it builds, however its frames are cut.
inline constexpr int32_t c_frameCeiling = 2000;

//! The root's member "done" is true.
inline bool isDone(const PlayedMovie& played)
{
	ActionValue done;
	return played.root()->getMember(L"done", done) && done.asBoolean();
}

//! Steps until the condition holds, at most c_frameCeiling frames; whether it held.
inline bool stepUntil(PlayedMovie& played, const std::function<bool()>& condition)
{
	for (int32_t i = 0; i < c_frameCeiling && !condition(); ++i)
		played.step();
	return condition();
}

//! Frames of the movie until the objects ended movies left no longer change; their count then.
inline int32_t settle(PlayedMovie& played)
{
	int32_t count = ActionContext::getLeftObjectCount();
	for (int32_t unchanged = 0, i = 0; unchanged < 200 && i < c_frameCeiling; ++i)
	{
		played.step();
		const int32_t now = ActionContext::getLeftObjectCount();
		unchanged = now == count ? unchanged + 1 : 0;
		count = now;
	}
	return count;
}

//! As settle, on a movie of its own that makes nothing.
inline int32_t settledLeftovers()
{
	PlayedMovie idle(movieOfFrames({ showFrame() }, 1));
	return settle(idle);
}

}
