#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers a seek with the new position, which the client takes as a signed number.
class MsgIntResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	MsgIntResult();

	bool serialize(ISerializer& serializer) override;

	uint32_t getValue() const { return m_value; }

private:
	uint32_t m_value = 0;
};

}
