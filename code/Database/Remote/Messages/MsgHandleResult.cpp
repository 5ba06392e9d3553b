/*
 * Passes one handle number, which later requests send back to name the same object on the server.
 */
#include "Database/Remote/Messages/MsgHandleResult.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.MsgHandleResult", 0, MsgHandleResult, IMessage)

MsgHandleResult::MsgHandleResult() = default;

bool MsgHandleResult::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
