/*
 * Defines the run-time type information for the abstract sound resource interface.
 */
#include "Sound/Resources/ISoundResource.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.ISoundResource", ISoundResource, ISerializable)

}
