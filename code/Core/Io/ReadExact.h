#pragma once

#include <cstdint>

#include "Core/Io/IStream.h"

namespace korvane
{

/*! Reads exactly `count` bytes, over as many stream reads as it takes; false when the stream
 * ends or fails first. A stream may hand data over in pieces, so callers that need a whole
 * value or block read through this.
 */
bool readExact(IStream* stream, void* block, int32_t count);

}
