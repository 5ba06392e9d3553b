/*
 * Passes a group's name, child groups and child instances to the serializer, for reading and
 * writing alike, and stops at the first member that fails.
 */
#include "Database/Compact/CompactGroupEntry.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/RefArrayMember.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.CompactGroupEntry", 0, CompactGroupEntry, ISerializable)

bool CompactGroupEntry::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<std::wstring>(L"name", m_name)))
		return false;
	// The members are entries of this same class, which is how the tree nests.
	if (!(serializer >> RefArrayMember<CompactGroupEntry>(L"childGroups", m_childGroups)))
		return false;
	return serializer >> RefArrayMember<CompactInstanceEntry>(L"childInstances", m_childInstances);
}

}
