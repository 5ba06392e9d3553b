/*
 * Encodes the commit request, which names the instance by handle and carries none of the changes
 * themselves.
 */
#include "Database/Remote/Messages/DbmCommitTransaction.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmCommitTransaction", 0, DbmCommitTransaction, IMessage)

DbmCommitTransaction::DbmCommitTransaction() = default;

DbmCommitTransaction::DbmCommitTransaction(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmCommitTransaction::serialize(ISerializer& serializer)
{
	// The same call serves sending and receiving, depending on the serializer.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
