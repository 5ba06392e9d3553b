/*
 * Fills the function table by asking SDL for each listed name, carrying on past a missing one.
 */
#include "Platform/D3d9/GlApi.h"

#include <SDL2/SDL_video.h>

namespace korvane::d3d9
{

bool GlApi::load()
{
	bool complete = true;
#define KORVANE_GL_LOAD(type, name) \
	name.function = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
	complete = complete && name.function != nullptr;
	KORVANE_GL_FUNCTIONS(KORVANE_GL_LOAD)
#undef KORVANE_GL_LOAD
	return complete;
}

}
