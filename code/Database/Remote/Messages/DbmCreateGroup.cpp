/*
 * Encodes the parent group's handle and the new child's name.
 */
#include "Database/Remote/Messages/DbmCreateGroup.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmCreateGroup", 0, DbmCreateGroup, IMessage)

DbmCreateGroup::DbmCreateGroup() = default;

DbmCreateGroup::DbmCreateGroup(uint32_t handle, const std::wstring& name)
:	m_handle(handle)
,	m_name(name)
{
}

bool DbmCreateGroup::serialize(ISerializer& serializer)
{
	// Handle first, then name: both ends share this order, and a failed handle skips the name.
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<std::wstring>(L"name", m_name));
}

}
