#pragma once

#include <map>
#include <string>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Database/Compact/CompactBlockEntry.h"

namespace korvane::db
{

//! One instance of the compact index: name, GUID, primary type and the blocks of its object and streams.
class CompactInstanceEntry : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! Data-stream name to block, ordered by the names' character codes.
	using DataBlocks = std::map<std::wstring, Ref<CompactBlockEntry>>;

	const std::wstring& getName() const { return m_name; }

	void setName(const std::wstring& name) { m_name = name; }

	const Guid& getGuid() const { return m_guid; }

	void setGuid(const Guid& guid) { m_guid = guid; }

	const std::wstring& getPrimaryTypeName() const { return m_primaryTypeName; }

	void setPrimaryTypeName(const std::wstring& primaryTypeName) { m_primaryTypeName = primaryTypeName; }

	//! Null until the first object is written.
	CompactBlockEntry* getObjectBlock() const { return m_objectBlock; }

	void setObjectBlock(CompactBlockEntry* objectBlock) { m_objectBlock = objectBlock; }

	DataBlocks& getDataBlocks() { return m_dataBlocks; }

	bool serialize(ISerializer& serializer) override;

private:
	std::wstring m_name;
	Guid m_guid;
	std::wstring m_primaryTypeName;
	Ref<CompactBlockEntry> m_objectBlock;
	DataBlocks m_dataBlocks;
};

}
