/*
 * Reads or writes a block entry as its one member, the id that ties it to the block file's table.
 */
#include "Database/Compact/CompactBlockEntry.h"

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.CompactBlockEntry", 0, CompactBlockEntry, ISerializable)

bool CompactBlockEntry::serialize(ISerializer& serializer)
{
	return serializer >> Member<uint32_t>(L"blockId", m_blockId);
}

}
