/*
 * Encodes the request that starts a transaction, with the instance's handle as its one field.
 */
#include "Database/Remote/Messages/DbmOpenTransaction.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmOpenTransaction", 0, DbmOpenTransaction, IMessage)

DbmOpenTransaction::DbmOpenTransaction() = default;

DbmOpenTransaction::DbmOpenTransaction(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmOpenTransaction::serialize(ISerializer& serializer)
{
	// Says whether the handle was transferred, not whether a transaction opened.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
