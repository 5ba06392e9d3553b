/*
 * Encodes an event for publishing: the bus handle, the event number and the GUID it concerns.
 */
#include "Database/Remote/Messages/DbmPutEvent.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmPutEvent", 0, DbmPutEvent, IMessage)

DbmPutEvent::DbmPutEvent() = default;

DbmPutEvent::DbmPutEvent(uint32_t handle, int32_t event, const Guid& eventId)
:	m_handle(handle)
,	m_event(event)
,	m_eventId(eventId)
{
}

bool DbmPutEvent::serialize(ISerializer& serializer)
{
	// This order is the layout both ends share; a new member must be added on both sides alike.
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<int32_t>(L"event", m_event))
		&& (serializer >> Member<Guid>(L"eventId", m_eventId));
}

}
