/*
 * Request with handle and GUID; both are stored by value, so the message does not depend on the
 * caller's objects.
 */
#pragma once

#include <cstdint>
#include "Core/Guid.h"
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Gives an instance another GUID.
class DbmSetInstanceGuid : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	DbmSetInstanceGuid();

	DbmSetInstanceGuid(uint32_t handle, const Guid& guid);

	bool serialize(ISerializer& serializer) override;

private:
	uint32_t m_handle = 0;
	Guid m_guid;
};

}
