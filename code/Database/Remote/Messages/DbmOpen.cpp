/*
 * Encodes the database name, since no handle exists to refer to it by.
 */
#include "Database/Remote/Messages/DbmOpen.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmOpen", 0, DbmOpen, IMessage)

DbmOpen::DbmOpen() = default;

DbmOpen::DbmOpen(const std::wstring& name)
:	m_name(name)
{
}

bool DbmOpen::serialize(ISerializer& serializer)
{
	// Transferred as given, with no check for an empty name.
	return serializer >> Member<std::wstring>(L"name", m_name);
}

}
