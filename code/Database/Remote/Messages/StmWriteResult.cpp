#include "Database/Remote/Messages/StmWriteResult.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmWriteResult", 0, StmWriteResult, IMessage)

StmWriteResult::StmWriteResult() = default;

bool StmWriteResult::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"result", m_result);
}

}
