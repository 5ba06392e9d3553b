/*
 * Encodes the removal of a group, which is identified by its handle alone.
 */
#include "Database/Remote/Messages/DbmRemoveGroup.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmRemoveGroup", 0, DbmRemoveGroup, IMessage)

DbmRemoveGroup::DbmRemoveGroup() = default;

DbmRemoveGroup::DbmRemoveGroup(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmRemoveGroup::serialize(ISerializer& serializer)
{
	// True means the handle was transferred, not that the group is gone.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
