/*
 * Repeats stream reads until the block is full; after a failure, bytes already read stay there.
 */
#include "Core/Io/ReadExact.h"

namespace korvane
{

bool readExact(IStream* stream, void* block, int32_t count)
{
	uint8_t* bytes = static_cast<uint8_t*>(block);
	int32_t got = 0;
	while (got < count)
	{
		const int32_t n = stream->read(bytes + got, count - got);
		if (n <= 0)
			return false;
		got += n;
	}
	return true;
}

}
