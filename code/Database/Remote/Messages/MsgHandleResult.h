#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with the handle of a group, instance, bus or stream.
class MsgHandleResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	MsgHandleResult();

	bool serialize(ISerializer& serializer) override;

	uint32_t getHandle() const { return m_handle; }

private:
	uint32_t m_handle = 0;
};

}
