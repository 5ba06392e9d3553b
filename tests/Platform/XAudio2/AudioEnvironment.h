#pragma once

#include <cstdlib>

namespace
{

// Included by one source of each test program. CTest does not pass the whole test environment
// on yet; without a driver named, SDL would try a sound card (ALSA) that test machines lack.
struct AudioEnvironment
{
	AudioEnvironment()
	{
		setenv("SDL_AUDIODRIVER", "dummy", 0);
		setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
	}
};

const AudioEnvironment s_audioEnvironment;

}
