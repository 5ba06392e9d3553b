/*
 * One-handle query; there is no getter, so the handle leaves the object through serialize.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Asks for an instance's GUID.
class DbmGetInstanceGuid : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmGetInstanceGuid();

	explicit DbmGetInstanceGuid(uint32_t handle);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
};

}
