/*
 * Passes one string member; a default-built message also gives an empty string, so emptiness alone
 * does not show a failed read.
 */
#include "Database/Remote/Messages/MsgStringResult.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.MsgStringResult", 0, MsgStringResult, IMessage)

MsgStringResult::MsgStringResult() = default;

bool MsgStringResult::serialize(ISerializer& serializer)
{
	return serializer >> Member<std::wstring>(L"value", m_value);
}

}
