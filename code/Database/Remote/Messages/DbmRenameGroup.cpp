/*
 * Encodes a group's handle together with its new name.
 */
#include "Database/Remote/Messages/DbmRenameGroup.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmRenameGroup", 0, DbmRenameGroup, IMessage)

DbmRenameGroup::DbmRenameGroup() = default;

DbmRenameGroup::DbmRenameGroup(uint32_t handle, const std::wstring& name)
:	m_handle(handle)
,	m_name(name)
{
}

bool DbmRenameGroup::serialize(ISerializer& serializer)
{
	// The same layout as the create group request, but here the handle is the group itself, not a
	// parent.
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<std::wstring>(L"name", m_name));
}

}
