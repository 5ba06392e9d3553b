#pragma once

#include "Core/Serialization/CompositeMember.h"

namespace korvane
{

class TypeInfo;

//! A type record, stored as the type's name; reading finds the registered record of that name.
class TypeRefMember : public CompositeMember
{
public:
	TypeRefMember(const wchar_t* name, const TypeInfo*& type);

	//! Writing no type fails; reading an unregistered name fails and leaves null.
	bool serialize(ISerializer& serializer) const override;

private:
	const TypeInfo** m_type;
};

}
