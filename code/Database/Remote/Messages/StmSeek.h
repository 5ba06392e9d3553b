/*
 * Carries a stream handle, an origin code and a signed offset; a default-built one means handle 0,
 * current position, no movement.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Moves a stream (origin 0 current, 1 end, 2 start).
class StmSeek : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmSeek();

	StmSeek(uint32_t handle, int32_t origin, int32_t offset);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	int32_t m_origin = 0;
	int32_t m_offset = 0;
};

}
