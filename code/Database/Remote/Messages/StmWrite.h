#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Hands up to 2048 bytes to a stream.
class StmWrite : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmWrite();

	//! Copies the bytes; a count above StreamBlockSize is cut to it.
	StmWrite(uint32_t handle, int32_t blockSize, const void* block);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	int32_t m_blockSize = 0;
	uint8_t m_block[StreamBlockSize];
};

}
