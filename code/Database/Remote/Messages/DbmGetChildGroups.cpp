/*
 * Encodes a query for child groups, with the parent group's handle as its one field.
 */
#include "Database/Remote/Messages/DbmGetChildGroups.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetChildGroups", 0, DbmGetChildGroups, IMessage)

DbmGetChildGroups::DbmGetChildGroups() = default;

DbmGetChildGroups::DbmGetChildGroups(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetChildGroups::serialize(ISerializer& serializer)
{
	// A false result here makes the whole message fail to encode or decode.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
