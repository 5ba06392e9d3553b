/*
 * Decodes the reply to an object read: a stream handle and the name of the matching serializer
 * type.
 */
#include "Database/Remote/Messages/DbmReadObjectResult.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.DbmReadObjectResult", 0, DbmReadObjectResult, IMessage)

DbmReadObjectResult::DbmReadObjectResult() = default;

bool DbmReadObjectResult::serialize(ISerializer& serializer)
{
	// The type travels as text, because a TypeInfo pointer means nothing in another process.
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& (serializer >> Member<std::wstring>(L"serializerTypeName", m_serializerTypeName));
}

}
