#pragma once

#include <cstdint>

#include "Core/Io/IStream.h"

namespace korvane::drawing
{

/*! Reads exactly `count` bytes, over as many stream reads as it takes; false when the stream
 * ends or fails first. Image data must arrive whole, while a stream may hand it over in pieces.
 */
bool readBlock(IStream* stream, void* block, int32_t count);

}
