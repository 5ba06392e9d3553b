/*
 * Passes the stream handle as its single member; the values asked for come back in a separate
 * StmStatResult, not in this message.
 */
#include "Database/Remote/Messages/StmGetStat.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmGetStat", 0, StmGetStat, IMessage)

StmGetStat::StmGetStat() = default;

StmGetStat::StmGetStat(uint32_t handle)
:	m_handle(handle)
{
}

bool StmGetStat::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
