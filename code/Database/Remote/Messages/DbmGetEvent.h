#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Takes the next pending event of a bus.
class DbmGetEvent : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetEvent();

	explicit DbmGetEvent(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
