/*
 * Passes the signed status as one member; a default-built message already holds 0, the value for
 * success.
 */
#include "Database/Remote/Messages/MsgStatus.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.MsgStatus", 0, MsgStatus, IMessage)

MsgStatus::MsgStatus() = default;

bool MsgStatus::serialize(ISerializer& serializer)
{
	return serializer >> Member<int32_t>(L"status", m_status);
}

}
