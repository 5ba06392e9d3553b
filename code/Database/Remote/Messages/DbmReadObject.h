#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for a stream over an instance's object.
class DbmReadObject : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmReadObject();

	explicit DbmReadObject(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
