/*
 * Encodes the poll for a bus's next event; the bus handle is its one field.
 */
#include "Database/Remote/Messages/DbmGetEvent.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetEvent", 0, DbmGetEvent, IMessage)

DbmGetEvent::DbmGetEvent() = default;

DbmGetEvent::DbmGetEvent(uint32_t handle)
:	m_handle(handle)
{
}

bool DbmGetEvent::serialize(ISerializer& serializer)
{
	// Transfers the handle in whichever direction the serializer works.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
