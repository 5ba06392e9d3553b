#pragma once

#include <malloc.h>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include "Core/Ref.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/ActionVM1.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashMoviePlayer.h"
#include "Flash/FlashSpriteInstance.h"
#include "Flash/SwfTestSupport.h"
#include "Flash/SwfTimelineWriter.h"
#include "Tools/Swf/ActionAssembler.h"

// What the movie benchmarks share: movies of assembled actions, players on a pacing clock that
// stands still, and looks at the heap and at what destroyed movies left.

namespace korvane::bench
{

//! Pushes the variable's value.
inline swf::ActionAssembler& var(swf::ActionAssembler& a, const char* name)
{
	return a.push({ swf::ActionAssembler::str(name) }).op(swf::op::GetVariable);
}

//! The program as a DoAction tag.
inline swf::Bytes doActions(swf::ActionAssembler a)
{
	return swf::doAction(a.end().code());
}

//! A version 8 movie of the tags at 30 frames per second, read.
inline Ref<flash::FlashMovie> readMovieOf(std::vector<swf::Bytes> tags, uint16_t frameCount = 1)
{
	swf::Movie movie;
	movie.frameRate = uint16_t(30 << 8);
	movie.frameCount = frameCount;
	movie.tags = std::move(tags);
	return flash::test::readMovie(movie);
}

//! A player of the movie on a pacing clock that stands still, so that every call plays a frame.
inline Ref<flash::FlashMoviePlayer> playerOf(const Ref<flash::FlashMovie>& movie, flash::IDisplayRenderer* renderer)
{
	Ref<flash::FlashMoviePlayer> player = new flash::FlashMoviePlayer(renderer);
	player->setClock([] { return 0.0; });
	player->create(movie);
	return player;
}

//! The root's member "done" is true: the movie has built what it builds.
inline bool rootIsDone(flash::FlashMoviePlayer* player)
{
	flash::ActionValue value;
	return player->getMovieInstance()->getMember(L"done", value) && value.asBoolean();
}

/*! Frames until the movie has built what it builds (rootIsDone), then `framesAfter` more, at most
 * 10,000 in all; `look` after each.
 */
inline void playUntilDone(flash::FlashMoviePlayer* player, int32_t framesAfter, const std::function<void()>& look = {})
{
	int32_t frames = 0;
	const auto play = [&] {
		player->progressFrame(1.0f / 30.0f);
		++frames;
		if (look)
			look();
	};
	while (frames < 10000 && !rootIsDone(player))
		play();
	for (int32_t i = 0; i < framesAfter && frames < 10000; ++i)
		play();
}

//! The interpreter's clock: one that stands still, for frames that build, or the thread's own ({}).
inline void setScriptClock(flash::FlashMoviePlayer* player, flash::ActionVM1::Clock clock)
{
	checkedCast<flash::ActionVM1>(player->getActionVM())->setClock(std::move(clock));
}

inline double secondsOf(int64_t nanoseconds)
{
	return double(nanoseconds) * 1e-9;
}

//! Destroys on this thread what destroyed movies left, however long it takes.
inline void drainLeftovers()
{
	while (!flash::ActionObject::drainLeftReleases())
	{
	}
}

//! Bytes the heap has handed out and not had back.
inline double heapInUse()
{
	return double(mallinfo2().uordblks);
}

}
