/*
 * Creates, opens and closes a database kept in one block file, with its index of groups and
 * instances held whole in memory. create makes an index with just a root group, open reads one
 * from block 1, and both then build the context and the tree of group objects that share it. Work
 * on groups and instances changes the index in memory and marks it dirty; close writes a dirty
 * index back as a new copy of block 1 and then closes the file. A set m_context is the sign of an
 * open database.
 */
#include "Database/Compact/CompactDatabase.h"

#include <string>
#include <vector>
#include "Core/Io/BufferedStream.h"
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Thread/ScopedLock.h"
#include "Database/ConnectionString.h"
#include "Database/Provider/IProviderBus.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.CompactDatabase", 0, CompactDatabase, IProviderDatabase)

CompactDatabase::CompactDatabase() = default;

bool CompactDatabase::create(const ConnectionString& connectionString)
{
	if (!connectionString.have(L"fileName"))
		return false;
	const Path fileName = connectionString.get(L"fileName");
	const bool flushAlways = ConnectionString::parseBoolean(connectionString.get(L"flushAlways"));

	Ref<BlockFile> blockFile = new BlockFile();
	if (!blockFile->create(fileName, flushAlways))
		return false;

	// On the fresh file this is block 1.
	if (blockFile->newBlockId() != CompactContext::IndexBlockId)
	{
		blockFile->close();
		return false;
	}

	Ref<CompactRegistry> registry = new CompactRegistry();
	Ref<CompactGroupEntry> rootEntry = registry->createGroupEntry();
	rootEntry->setName(L"#Root");
	registry->setRootGroup(rootEntry);

	// Dirty from the start: a database closed without any change still gets its index.
	m_readOnly = false;
	m_context = new CompactContext(blockFile, registry, true);
	m_rootGroup = new CompactGroup(m_context);
	m_rootGroup->attach(rootEntry);
	return true;
}

bool CompactDatabase::open(const ConnectionString& connectionString)
{
	if (!connectionString.have(L"fileName"))
		return false;
	const Path fileName = connectionString.get(L"fileName");
	const bool readOnly = ConnectionString::parseBoolean(connectionString.get(L"readOnly"));
	const bool flushAlways = ConnectionString::parseBoolean(connectionString.get(L"flushAlways"));

	Ref<BlockFile> blockFile = new BlockFile();
	if (!blockFile->open(fileName, readOnly, flushAlways))
		return false;

	const auto fail = [&](const std::wstring& reason) {
		log::error << L"Compact database open failed; " << reason << L" in \"" << fileName.getPathName() << L"\"" << Endl;
		blockFile->close();
		return false;
	};

	Ref<IStream> indexStream = blockFile->readStream(CompactContext::IndexBlockId);
	if (!indexStream)
		return fail(L"no index block");

	Ref<CompactRegistry> registry;
	{
		Ref<BufferedStream> bufferedStream = new BufferedStream(indexStream);
		BinarySerializer serializer(bufferedStream);
		registry = checkedCast<CompactRegistry>(serializer.readObject());
		// Closed underneath the buffer: closing the buffer would flush a stream that only reads.
		indexStream->close();
	}
	if (!registry)
		return fail(L"index block holds no index");

	std::wstring reason;
	if (!registry->isSound(CompactContext::IndexBlockId, reason))
	{
		registry->dismantle();
		return fail(reason);
	}

	m_readOnly = readOnly;
	m_context = new CompactContext(blockFile, registry, false);
	m_rootGroup = new CompactGroup(m_context);
	m_rootGroup->attach(registry->getRootGroup());
	return true;
}

void CompactDatabase::close()
{
	// A second close, or one without a successful create or open, has nothing to do.
	if (!m_context)
		return;

	BlockFile* blockFile = m_context->getBlockFile();
	{
		// Held from the dirty check until the file is closed, so that no group or instance can
		// change the index between its serialization and the end.
		ScopedLock lock(blockFile->getLock());
		if (!m_readOnly && m_context->isIndexDirty())
		{
			// Must precede the write: with flush-always, endWrite would otherwise put out a header
			// naming the new index before the index is on the disk.
			blockFile->holdHeader();
			// Written whole into memory first: a failed write must not leave half an index as block 1.
			Ref<DynamicMemoryStream> memoryStream = new DynamicMemoryStream();
			BinarySerializer serializer(memoryStream);
			if (serializer.writeObject(m_context->getRegistry()))
			{
				const std::vector<uint8_t>& index = memoryStream->getBuffer();
				Ref<IStream> indexStream = blockFile->writeStream(CompactContext::IndexBlockId);
				if (!indexStream)
					log::error << L"Compact database close failed; unable to write the index" << Endl;
				else
				{
					// A short write marks the stream failed, and its close then leaves block 1 at
					// the previous index.
					if (indexStream->write(index.data(), int32_t(index.size())) != int32_t(index.size()))
						log::error << L"Compact database close failed; the index could not be written whole" << Endl;
					// Has to come before the file closes: endWrite ignores a stream whose file is
					// no longer open, and the new index would be lost.
					indexStream->close();
				}
			}
			else
				log::error << L"Compact database close failed; unable to serialize the index" << Endl;
		}
		blockFile->close();
	}
	// Released only after the lock's scope has ended, since this may free the block file that owns
	// the lock.
	m_context = nullptr;
}

Ref<IProviderBus> CompactDatabase::getBus()
{
	return nullptr;
}

Ref<IProviderGroup> CompactDatabase::getRootGroup()
{
	return m_rootGroup;
}

}
