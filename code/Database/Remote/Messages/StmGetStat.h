#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for a stream's capabilities, position and bytes left.
class StmGetStat : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmGetStat();

	explicit StmGetStat(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
