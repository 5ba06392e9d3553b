/*
 * Defines the run-time type information for the abstract filter interface.
 */
#include "Sound/IFilter.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.IFilter", IFilter, ISerializable)

}
