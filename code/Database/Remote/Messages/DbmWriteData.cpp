/*
 * Passes the instance handle, then the stream name, through the serializer in that order; a failed
 * handle stops before the name and makes serialize() return false.
 */
#include "Database/Remote/Messages/DbmWriteData.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmWriteData", 0, DbmWriteData, IMessage)

DbmWriteData::DbmWriteData() = default;

DbmWriteData::DbmWriteData(uint32_t handle, const std::wstring& name)
:	m_handle(handle)
,	m_name(name)
{
}

bool DbmWriteData::serialize(ISerializer& serializer)
{
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<std::wstring>(L"name", m_name));
}

}
