/*
 * Defines the run-time type information for the abstract decoder interface.
 */
#include "Sound/IStreamDecoder.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.IStreamDecoder", IStreamDecoder, Object)

}
