#pragma once

namespace korvane::animation
{

//! How a path entity's time runs: held at 0, once to the end, looping, or back and forth.
enum TimeMode
{
	TmManual = 0,
	TmOnce = 1,
	TmLoop = 2,
	TmPingPong = 3
};

}
