/*
 * Passes the handle of the stream to close; the explicit constructor stops a bare number from
 * silently turning into a close request.
 */
#include "Database/Remote/Messages/StmClose.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmClose", 0, StmClose, IMessage)

StmClose::StmClose() = default;

StmClose::StmClose(uint32_t handle)
:	m_handle(handle)
{
}

bool StmClose::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
