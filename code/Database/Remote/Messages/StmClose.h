#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Closes a stream and ends its handle.
class StmClose : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmClose();

	explicit StmClose(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
