/*
 * Encodes a query for data stream names, keyed by the instance's handle.
 */
#include "Database/Remote/Messages/DbmGetDataNames.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetDataNames", 0, DbmGetDataNames, IMessage)

DbmGetDataNames::DbmGetDataNames() = default;

DbmGetDataNames::DbmGetDataNames(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetDataNames::serialize(ISerializer& serializer)
{
	// The member name is part of the call and should match on both ends.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
