/*
 * Defines the run-time type information for the abstract buffer interface.
 */
#include "Sound/ISoundBuffer.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.ISoundBuffer", ISoundBuffer, Object)

}
