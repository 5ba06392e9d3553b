/*
 * Encodes a query for the primary type name, which can be asked without opening a stream over the
 * object.
 */
#include "Database/Remote/Messages/DbmGetInstancePrimaryType.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetInstancePrimaryType", 0, DbmGetInstancePrimaryType, IMessage)

DbmGetInstancePrimaryType::DbmGetInstancePrimaryType() = default;

DbmGetInstancePrimaryType::DbmGetInstancePrimaryType(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetInstancePrimaryType::serialize(ISerializer& serializer)
{
	// The handle is the whole content, so its result is the message's result.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
