/*
 * Decodes the reply to an event poll; the fields have no setters, so serialize is what fills them.
 */
#include "Database/Remote/Messages/DbmGetEventResult.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmGetEventResult", 0, DbmGetEventResult, IMessage)

DbmGetEventResult::DbmGetEventResult() = default;

bool DbmGetEventResult::serialize(ISerializer& serializer)
{
	// All four members are transferred even when haveEvent is false, which keeps the layout fixed.
	return (serializer >> Member<bool>(L"haveEvent", m_haveEvent))
		&& (serializer >> Member<int32_t>(L"event", m_event))
		&& (serializer >> Member<Guid>(L"eventId", m_eventId))
		&& (serializer >> Member<bool>(L"remote", m_remote));
}

}
