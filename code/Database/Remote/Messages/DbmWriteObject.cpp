/*
 * Passes the instance handle, then the primary type name, stopping at the first failure; the
 * answer, DbmWriteObjectResult, names the serializer that must write the new object.
 */
#include "Database/Remote/Messages/DbmWriteObject.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmWriteObject", 0, DbmWriteObject, IMessage)

DbmWriteObject::DbmWriteObject() = default;

DbmWriteObject::DbmWriteObject(uint32_t handle, const std::wstring& primaryTypeName)
:	m_handle(handle)
,	m_primaryTypeName(primaryTypeName)
{
}

bool DbmWriteObject::serialize(ISerializer& serializer)
{
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<std::wstring>(L"primaryTypeName", m_primaryTypeName));
}

}
