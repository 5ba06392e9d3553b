/*
 * Encodes a query for an instance's GUID; the request itself carries the handle, not a GUID.
 */
#include "Database/Remote/Messages/DbmGetInstanceGuid.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetInstanceGuid", 0, DbmGetInstanceGuid, IMessage)

DbmGetInstanceGuid::DbmGetInstanceGuid() = default;

DbmGetInstanceGuid::DbmGetInstanceGuid(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetInstanceGuid::serialize(ISerializer& serializer)
{
	// One statement covers both encoding and decoding of the handle.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
