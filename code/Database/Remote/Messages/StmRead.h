#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for up to 2048 bytes of a stream.
class StmRead : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmRead();

	StmRead(uint32_t handle, int32_t blockSize);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	int32_t m_blockSize = 0;
};

}
