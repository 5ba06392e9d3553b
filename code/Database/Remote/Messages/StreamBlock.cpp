/*
 * Passes a stream block's count and bytes, checking the count before it is used to bound the copy.
 */
#include "Database/Remote/Messages/StreamBlock.h"

#include "Core/Serialization/DataMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

bool serializeStreamBlock(ISerializer& serializer, int32_t& blockSize, uint8_t* block)
{
	if (!(serializer >> Member<int32_t>(L"blockSize", blockSize)))
		return false;
	if (blockSize < 0 || blockSize > StreamBlockSize)
		return false;
	// Goes in as the limit and comes back as the bytes received: 100 announced but 60 sent leaves
	// blockSize at 60.
	uint32_t size = uint32_t(blockSize);
	if (!(serializer >> DataMember(L"block", block, size)))
		return false;
	blockSize = int32_t(size);
	return true;
}

}
