/*
 * Copies the caller's bytes into the message, then passes the handle followed by the checked
 * block.
 */
#include "Database/Remote/Messages/StmWrite.h"

#include <algorithm>
#include <cstring>
#include "Core/Serialization/ISerializer.h"
#include "Database/Remote/Messages/StreamBlock.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.StmWrite", 0, StmWrite, IMessage)

StmWrite::StmWrite() = default;

StmWrite::StmWrite(uint32_t handle, int32_t blockSize, const void* block)
:	m_handle(handle)
,	m_blockSize(std::clamp(blockSize, 0, StreamBlockSize))
{
	// A count of 5000 has been clamped to 2048 and -1 to 0; with 0 the block pointer is not
	// touched, so it may be null.
	if (m_blockSize > 0)
		std::memcpy(m_block, block, size_t(m_blockSize));
}

bool StmWrite::serialize(ISerializer& serializer)
{
	return (serializer >> Member<uint32_t>(L"handle", m_handle))
		&& serializeStreamBlock(serializer, m_blockSize, m_block);
}

}
