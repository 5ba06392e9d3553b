#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers a request with a status: 0 success, anything else failure.
class MsgStatus : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	MsgStatus();

	bool serialize(ISerializer& serializer) override;

	int32_t getStatus() const { return m_status; }

private:
	int32_t m_status = 0;
};

}
