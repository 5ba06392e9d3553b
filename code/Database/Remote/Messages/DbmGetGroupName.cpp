/*
 * Encodes a query for a group's name, with the group's handle as its one field.
 */
#include "Database/Remote/Messages/DbmGetGroupName.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetGroupName", 0, DbmGetGroupName, IMessage)

DbmGetGroupName::DbmGetGroupName() = default;

DbmGetGroupName::DbmGetGroupName(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetGroupName::serialize(ISerializer& serializer)
{
	// A failed transfer is reported to the caller of serialize.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
