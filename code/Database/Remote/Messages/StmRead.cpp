/*
 * Passes the stream handle, then the wanted byte count; the constructor stores that count as
 * given, while StmWrite clamps its own.
 */
#include "Database/Remote/Messages/StmRead.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmRead", 0, StmRead, IMessage)

StmRead::StmRead() = default;

StmRead::StmRead(uint32_t handle, int32_t blockSize)
:	m_handle(handle)
,	m_blockSize(blockSize)
{
}

bool StmRead::serialize(ISerializer& serializer)
{
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<int32_t>(L"blockSize", m_blockSize));
}

}
