/*
 * Encodes the removal of an instance, kept apart from group removal by its message type.
 */
#include "Database/Remote/Messages/DbmRemoveInstance.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmRemoveInstance", 0, DbmRemoveInstance, IMessage)

DbmRemoveInstance::DbmRemoveInstance() = default;

DbmRemoveInstance::DbmRemoveInstance(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmRemoveInstance::serialize(ISerializer& serializer)
{
	// True means the handle was transferred, not that the instance was removed.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
