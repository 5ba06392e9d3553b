/*
 * Passes handle, origin and offset in that order, stopping at the first failure; origin goes out
 * as the plain number given, with no range check here.
 */
#include "Database/Remote/Messages/StmSeek.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmSeek", 0, StmSeek, IMessage)

StmSeek::StmSeek() = default;

StmSeek::StmSeek(uint32_t handle, int32_t origin, int32_t offset)
:	m_handle(handle)
,	m_origin(origin)
,	m_offset(offset)
{
}

bool StmSeek::serialize(ISerializer& serializer)
{
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<int32_t>(L"origin", m_origin))
		&& (serializer >> Member<int32_t>(L"offset", m_offset));
}

}
