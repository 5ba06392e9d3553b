/*
 * Leaves the count check and the bounded copy to serializeStreamBlock(); after success only the
 * first getBlockSize() bytes of the block have meaning.
 */
#include "Database/Remote/Messages/StmReadResult.h"

#include "Database/Remote/Messages/StreamBlock.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmReadResult", 0, StmReadResult, IMessage)

StmReadResult::StmReadResult() = default;

bool StmReadResult::serialize(ISerializer& serializer)
{
	return serializeStreamBlock(serializer, m_blockSize, m_block);
}

}
