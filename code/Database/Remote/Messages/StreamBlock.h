#pragma once

#include <cstdint>

namespace korvane
{

class ISerializer;

}

namespace korvane::db
{

/*! Passes a stream block as its two members: the signed count "blockSize", then the block with
 * its own count. A count outside 0 to StreamBlockSize, or a block longer than the count read
 * before it, fails, so nothing is written past the block and only received bytes are kept.
 */
bool serializeStreamBlock(ISerializer& serializer, int32_t& blockSize, uint8_t* block);

}
