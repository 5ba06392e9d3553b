/*
 * Passes the entry's members through the serializer in one fixed order, stopping with false at the
 * first that fails.
 */
#include "Database/Compact/CompactInstanceEntry.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/Member.h"
#include "Core/Serialization/ObjectRefMember.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.CompactInstanceEntry", 0, CompactInstanceEntry, ISerializable)

bool CompactInstanceEntry::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<std::wstring>(L"name", m_name)))
		return false;
	if (!(serializer >> Member<Guid>(L"guid", m_guid)))
		return false;
	if (!(serializer >> Member<std::wstring>(L"primaryTypeName", m_primaryTypeName)))
		return false;
	// A reference to the block entry goes here, not a copy of it: the registry's flat block array
	// shares the same object.
	if (!(serializer >> ObjectRefMember<CompactBlockEntry>(L"objectBlock", m_objectBlock)))
		return false;
	return serializer >> MapMember<std::wstring, Ref<CompactBlockEntry>>(L"dataBlocks", m_dataBlocks);
}

}
