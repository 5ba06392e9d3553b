/*
 * Gives access to one instance's name, guid, object and named data streams through its index
 * entry. The entry leads to block ids; reading looks up the id and asks the block file for a
 * stream, and writing first allots an id if there is none yet. Changes to the entry set the index
 * dirty under the block file's lock, while block contents go to the file as the caller writes the
 * stream. After remove the entry is null, so lookups give empty or null results and changes fail.
 */
#include "Database/Compact/CompactInstance.h"

#include "Core/Serialization/BinarySerializer.h"
#include "Core/Thread/ScopedLock.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.CompactInstance", CompactInstance, IProviderInstance)

CompactInstance::CompactInstance(CompactContext* context)
:	m_context(context)
{
}

std::wstring CompactInstance::getPrimaryTypeName()
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	return m_instanceEntry ? m_instanceEntry->getPrimaryTypeName() : std::wstring();
}

bool CompactInstance::openTransaction()
{
	// Needs no preparation, because changes are applied as they are made and not collected for the
	// commit.
	return true;
}

bool CompactInstance::commitTransaction()
{
	// Every change went into the file as it was made; with flush-always it lasts from here.
	m_context->getBlockFile()->commit();
	return true;
}

bool CompactInstance::closeTransaction()
{
	// Undoes nothing: what was changed without a commit stays in the index and the file.
	return true;
}

std::wstring CompactInstance::getName()
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	return m_instanceEntry ? m_instanceEntry->getName() : std::wstring();
}

bool CompactInstance::setName(const std::wstring& name)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (!m_instanceEntry)
		return false;
	m_instanceEntry->setName(name);
	m_context->setIndexDirty();
	return true;
}

Guid CompactInstance::getGuid()
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	return m_instanceEntry ? m_instanceEntry->getGuid() : Guid();
}

bool CompactInstance::setGuid(const Guid& guid)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (!m_instanceEntry)
		return false;
	m_instanceEntry->setGuid(guid);
	m_context->setIndexDirty();
	return true;
}

bool CompactInstance::remove()
{
	BlockFile* blockFile = m_context->getBlockFile();
	CompactRegistry* registry = m_context->getRegistry();
	ScopedLock lock(blockFile->getLock());
	if (!m_instanceEntry)
		return false;

	// What is taken out before a failing step stays out.
	CompactInstanceEntry::DataBlocks& dataBlocks = m_instanceEntry->getDataBlocks();
	// Each round takes the first entry and drops its block record, then its registry entry, then
	// its place in the map, until the map is empty.
	while (!dataBlocks.empty())
	{
		auto it = dataBlocks.begin();
		// Set before the first step, so that a removal that stops halfway is still saved at close.
		m_context->setIndexDirty();
		blockFile->dropBlockId(it->second->getBlockId());
		if (!registry->removeBlockEntry(it->second))
			return false;
		dataBlocks.erase(it);
	}

	if (CompactBlockEntry* objectBlock = m_instanceEntry->getObjectBlock())
	{
		m_context->setIndexDirty();
		blockFile->dropBlockId(objectBlock->getBlockId());
		if (!registry->removeBlockEntry(objectBlock))
			return false;
		m_instanceEntry->setObjectBlock(nullptr);
	}

	if (!registry->removeInstanceEntry(m_instanceEntry))
		return false;
	// The owning group is found by searching the group lists; createInstance adds an entry to one
	// group only, so the first match ends the search.
	for (CompactGroupEntry* groupEntry : registry->getGroupEntries())
	{
		RefArray<CompactInstanceEntry>& childInstances = groupEntry->getChildInstances();
		auto it = childInstances.find(childInstances.begin(), childInstances.end(), m_instanceEntry);
		if (it != childInstances.end())
		{
			childInstances.erase(it);
			break;
		}
	}

	m_instanceEntry = nullptr;
	m_context->setIndexDirty();
	return true;
}

Ref<IStream> CompactInstance::readObject(const TypeInfo*& outSerializerType)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (!m_instanceEntry || !m_instanceEntry->getObjectBlock())
		return nullptr;

	Ref<IStream> stream = m_context->getBlockFile()->readStream(m_instanceEntry->getObjectBlock()->getBlockId());
	if (!stream)
		return nullptr;

	outSerializerType = &BinarySerializer::getClassTypeInfo();
	return stream;
}

Ref<IStream> CompactInstance::writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType)
{
	BlockFile* blockFile = m_context->getBlockFile();
	ScopedLock lock(blockFile->getLock());
	if (!m_instanceEntry)
		return nullptr;

	// The id is allotted once and kept: later writes append new copies under the same id, so they
	// leave the index unchanged unless the type name differs.
	if (!m_instanceEntry->getObjectBlock())
	{
		const uint32_t blockId = blockFile->newBlockId();
		// Zero means the block table is full or out of ids; returning here leaves the entry as it
		// was.
		if (!blockId)
			return nullptr;
		Ref<CompactBlockEntry> objectBlock = m_context->getRegistry()->createBlockEntry();
		objectBlock->setBlockId(blockId);
		m_instanceEntry->setObjectBlock(objectBlock);
		m_context->setIndexDirty();
	}

	Ref<IStream> stream = blockFile->writeStream(m_instanceEntry->getObjectBlock()->getBlockId());
	if (!stream)
		return nullptr;

	// Done only once the stream is open, so a refused write keeps the old type name.
	if (m_instanceEntry->getPrimaryTypeName() != primaryTypeName)
	{
		m_instanceEntry->setPrimaryTypeName(primaryTypeName);
		m_context->setIndexDirty();
	}
	outSerializerType = &BinarySerializer::getClassTypeInfo();
	return stream;
}

uint32_t CompactInstance::getDataNames(std::vector<std::wstring>& outDataNames)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (m_instanceEntry)
	{
		for (const auto& [name, block] : m_instanceEntry->getDataBlocks())
			outDataNames.push_back(name);
	}
	return uint32_t(outDataNames.size());
}

Ref<IStream> CompactInstance::readData(const std::wstring& dataName)
{
	ScopedLock lock(m_context->getBlockFile()->getLock());
	if (!m_instanceEntry)
		return nullptr;

	const CompactInstanceEntry::DataBlocks& dataBlocks = m_instanceEntry->getDataBlocks();
	auto it = dataBlocks.find(dataName);
	if (it == dataBlocks.end())
		return nullptr;
	return m_context->getBlockFile()->readStream(it->second->getBlockId());
}

Ref<IStream> CompactInstance::writeData(const std::wstring& dataName)
{
	BlockFile* blockFile = m_context->getBlockFile();
	ScopedLock lock(blockFile->getLock());
	if (!m_instanceEntry)
		return nullptr;

	CompactInstanceEntry::DataBlocks& dataBlocks = m_instanceEntry->getDataBlocks();
	auto it = dataBlocks.find(dataName);
	// A new name gets its block and map entry before the stream is asked for; if the stream is
	// refused because another write is open, the next call finds the name and uses the same block.
	if (it == dataBlocks.end())
	{
		const uint32_t blockId = blockFile->newBlockId();
		if (!blockId)
			return nullptr;
		Ref<CompactBlockEntry> block = m_context->getRegistry()->createBlockEntry();
		block->setBlockId(blockId);
		it = dataBlocks.emplace(dataName, block).first;
		m_context->setIndexDirty();
	}
	return blockFile->writeStream(it->second->getBlockId());
}

}
