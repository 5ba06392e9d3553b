/*
 * Passes the stream handle, then the serializer type name; serialize() succeeds only with both,
 * since a handle alone does not tell how to write the object.
 */
#include "Database/Remote/Messages/DbmWriteObjectResult.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmWriteObjectResult", 0, DbmWriteObjectResult, IMessage)

DbmWriteObjectResult::DbmWriteObjectResult() = default;

bool DbmWriteObjectResult::serialize(ISerializer& serializer)
{
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<std::wstring>(L"serializerTypeName", m_serializerTypeName));
}

}
