#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Database/Compact/BlockFile.h"
#include "Database/Compact/CompactRegistry.h"

namespace korvane::db
{

/*! What a compact database shares with all its groups and instances: the block file, the index
 * and whether the index changed since it was read (or was made and never written).
 */
class CompactContext : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! The block that holds the index.
	static constexpr uint32_t IndexBlockId = 1;

	CompactContext(BlockFile* blockFile, CompactRegistry* registry, bool indexDirty);

	BlockFile* getBlockFile() const { return m_blockFile; }

	CompactRegistry* getRegistry() const { return m_registry; }

	//! Every change of the index calls this, under the block file's lock.
	void setIndexDirty() { m_indexDirty = true; }

	bool isIndexDirty() const { return m_indexDirty; }

private:
	Ref<BlockFile> m_blockFile;
	Ref<CompactRegistry> m_registry;
	bool m_indexDirty;
};

}
