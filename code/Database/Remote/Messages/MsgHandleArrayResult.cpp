/*
 * Passes the whole handle vector as one member, so an empty list is still a full answer, unlike a
 * missing reply.
 */
#include "Database/Remote/Messages/MsgHandleArrayResult.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/VectorMember.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.MsgHandleArrayResult", 0, MsgHandleArrayResult, IMessage)

MsgHandleArrayResult::MsgHandleArrayResult() = default;

bool MsgHandleArrayResult::serialize(ISerializer& serializer)
{
	return serializer >> VectorMember<uint32_t>(L"handles", m_handles);
}

}
