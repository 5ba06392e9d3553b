/*
 * Defines the run-time type information for the abstract mixer interface.
 */
#include "Sound/ISoundMixer.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.ISoundMixer", ISoundMixer, Object)

}
