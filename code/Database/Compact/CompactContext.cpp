/*
 * Binds a block file to its index; the dirty flag starts true for a created database and false for
 * an opened one.
 */
#include "Database/Compact/CompactContext.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.CompactContext", CompactContext, Object)

CompactContext::CompactContext(BlockFile* blockFile, CompactRegistry* registry, bool indexDirty)
:	m_blockFile(blockFile)
,	m_registry(registry)
,	m_indexDirty(indexDirty)
{
}

}
