/*
 * Carries a single handle from the sender's constructor through serialize to the receiving side.
 */
#include "Database/Remote/Messages/CnmReleaseObject.h"

#include "Core/Serialization/ISerializer.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.CnmReleaseObject", 0, CnmReleaseObject, IMessage)

CnmReleaseObject::CnmReleaseObject() = default;

CnmReleaseObject::CnmReleaseObject(uint32_t handle)
:	m_handle(handle)
{
}

bool CnmReleaseObject::serialize(ISerializer& serializer)
{
	// Writing and reading share this line, so both ends agree on the field.
	return serializer >> Member<uint32_t>(L"handle", m_handle);
}

}
