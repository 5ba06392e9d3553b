/*
 * Encodes a query for child instances; it has the same layout as the child group query, so the
 * type tells them apart.
 */
#include "Database/Remote/Messages/DbmGetChildInstances.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetChildInstances", 0, DbmGetChildInstances, IMessage)

DbmGetChildInstances::DbmGetChildInstances() = default;

DbmGetChildInstances::DbmGetChildInstances(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetChildInstances::serialize(ISerializer& serializer)
{
	// Reads or writes, as the serializer directs.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
