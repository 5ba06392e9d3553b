/*
 * Encodes an instance's handle and the GUID it is to take.
 */
#include "Database/Remote/Messages/DbmSetInstanceGuid.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmSetInstanceGuid", 0, DbmSetInstanceGuid, IMessage)

DbmSetInstanceGuid::DbmSetInstanceGuid() = default;

DbmSetInstanceGuid::DbmSetInstanceGuid(uint32_t handle, const Guid& guid)
:	m_handle(handle)
,	m_guid(guid)
{
}

bool DbmSetInstanceGuid::serialize(ISerializer& serializer)
{
	// The handle, not the old GUID, picks the instance; if it fails to transfer, the GUID is not
	// attempted.
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<Guid>(L"guid", m_guid));
}

}
