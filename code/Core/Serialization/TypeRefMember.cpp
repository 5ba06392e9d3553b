/*
 * Stores a type pointer as its name and looks the name up again on reading. The string passes
 * under the member's own name, as this member is not compound.
 */
#include <string>
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/TypeRefMember.h"

namespace korvane
{

TypeRefMember::TypeRefMember(const wchar_t* name, const TypeInfo*& type)
:	CompositeMember(name, false)
,	m_type(&type)
{
}

bool TypeRefMember::serialize(ISerializer& serializer) const
{
	if (serializer.getDirection() == Direction::Write)
	{
		if (!*m_type)
			return false;
		std::wstring typeName = (*m_type)->getName();
		return serializer >> Member<std::wstring>(getName(), typeName);
	}
	else
	{
		std::wstring typeName;
		// Failing here leaves the caller's pointer as it was.
		if (!(serializer >> Member<std::wstring>(getName(), typeName)))
			return false;
		*m_type = TypeInfo::find(typeName);
		return *m_type != nullptr;
	}
}

}
