/*
 * Defines the run-time type information for the abstract driver interface.
 */
#include "Sound/ISoundDriver.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.ISoundDriver", ISoundDriver, Object)

}
