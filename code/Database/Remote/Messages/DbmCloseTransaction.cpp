/*
 * Encodes the request that ends a transaction; the instance is identified by its handle alone.
 */
#include "Database/Remote/Messages/DbmCloseTransaction.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmCloseTransaction", 0, DbmCloseTransaction, IMessage)

DbmCloseTransaction::DbmCloseTransaction() = default;

DbmCloseTransaction::DbmCloseTransaction(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmCloseTransaction::serialize(ISerializer& serializer)
{
	// The serializer's result is passed on, so a failed transfer fails the message.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
