/*
 * Passes the GUID as one member and returns the serializer's own result, so a failed read reaches
 * the caller unchanged.
 */
#include "Database/Remote/Messages/MsgGuidResult.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.MsgGuidResult", 0, MsgGuidResult, IMessage)

MsgGuidResult::MsgGuidResult() = default;

bool MsgGuidResult::serialize(ISerializer& serializer)
{
	return serializer >> Member<Guid>(L"value", m_value);
}

}
