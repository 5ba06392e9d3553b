#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers a write with the count of bytes taken, which the client takes as a signed number.
class StmWriteResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmWriteResult();

	bool serialize(ISerializer& serializer) override;

	uint32_t getResult() const { return m_result; }

private:
	uint32_t m_result = 0;
};

}
