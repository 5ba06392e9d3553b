#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for the type name of an instance's object.
class DbmGetInstancePrimaryType : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetInstancePrimaryType();

	explicit DbmGetInstancePrimaryType(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
