/*
 * Passes one unsigned 32-bit value; a position of -1 travels as 4294967295 and is -1 again once
 * taken as signed.
 */
#include "Database/Remote/Messages/MsgIntResult.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.MsgIntResult", 0, MsgIntResult, IMessage)

MsgIntResult::MsgIntResult() = default;

bool MsgIntResult::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"value", m_value);
}

}
