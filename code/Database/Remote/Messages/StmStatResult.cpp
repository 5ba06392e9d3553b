/*
 * Passes three capability flags, then position and bytes left, in fixed order; the first failure
 * ends the chain and leaves the later members at their previous values.
 */
#include "Database/Remote/Messages/StmStatResult.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmStatResult", 0, StmStatResult, IMessage)

StmStatResult::StmStatResult() = default;

bool StmStatResult::serialize(ISerializer& serializer)
{
	return (serializer >> Member<bool>(L"canRead", m_canRead))
		&& (serializer >> Member<bool>(L"canWrite", m_canWrite))
		&& (serializer >> Member<bool>(L"canSeek", m_canSeek))
		&& (serializer >> Member<int32_t>(L"tell", m_tell))
		&& (serializer >> Member<int32_t>(L"available", m_available));
}

}
