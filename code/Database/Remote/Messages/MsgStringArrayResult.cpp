/*
 * Passes the name vector as one member; its key is part of the wire format, so it must stay
 * although the field is m_names.
 */
#include "Database/Remote/Messages/MsgStringArrayResult.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/VectorMember.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.MsgStringArrayResult", 0, MsgStringArrayResult, IMessage)

MsgStringArrayResult::MsgStringArrayResult() = default;

bool MsgStringArrayResult::serialize(ISerializer& serializer)
{
	return serializer >> VectorMember<std::wstring>(L"handles", m_names);
}

}
