/*
 * Encodes a query for an instance's name; a separate type from the group name query, though the
 * layout is equal.
 */
#include "Database/Remote/Messages/DbmGetInstanceName.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetInstanceName", 0, DbmGetInstanceName, IMessage)

DbmGetInstanceName::DbmGetInstanceName() = default;

DbmGetInstanceName::DbmGetInstanceName(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetInstanceName::serialize(ISerializer& serializer)
{
	// The result tells whether the handle was transferred.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
