/*
 * Encodes the request to read an instance's object; the object's bytes are no part of it.
 */
#include "Database/Remote/Messages/DbmReadObject.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmReadObject", 0, DbmReadObject, IMessage)

DbmReadObject::DbmReadObject() = default;

DbmReadObject::DbmReadObject(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmReadObject::serialize(ISerializer& serializer)
{
	// Transfers the instance's handle, not a stream's.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
