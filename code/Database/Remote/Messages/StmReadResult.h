#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers a read with up to 2048 bytes; fewer than 2048 means the stream has no more for now.
class StmReadResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmReadResult();

	bool serialize(ISerializer& serializer) override;

	int32_t getBlockSize() const { return m_blockSize; }

	const uint8_t* getBlock() const { return m_block; }

private:
	int32_t m_blockSize = 0;
	uint8_t m_block[StreamBlockSize];
};

}
