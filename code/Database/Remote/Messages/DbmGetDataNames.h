#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for the names of an instance's data streams.
class DbmGetDataNames : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetDataNames();

	explicit DbmGetDataNames(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
