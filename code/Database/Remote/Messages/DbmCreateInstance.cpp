/*
 * Encodes what is needed to create an instance: the parent group's handle, then the new instance's
 * name and GUID.
 */
#include "Database/Remote/Messages/DbmCreateInstance.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmCreateInstance", 0, DbmCreateInstance, IMessage)

DbmCreateInstance::DbmCreateInstance() = default;

DbmCreateInstance::DbmCreateInstance(uint32_t handle, const std::wstring& name, const Guid& guid)
:	m_handle(handle)
,	m_name(name)
,	m_guid(guid)
{
}

bool DbmCreateInstance::serialize(ISerializer& serializer)
{
	// The handle is the parent's, not the new instance's. The && chain stops at the first member
	// that fails.
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<std::wstring>(L"name", m_name))
		&& (serializer >> Member<Guid>(L"guid", m_guid));
}

}
