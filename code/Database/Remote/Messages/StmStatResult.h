/*
 * Holds a snapshot of a stream that later reads or writes do not update. Until serialize() fills
 * it, the flags are false and both numbers 0, like a stream that can do nothing.
 */
#pragma once

#include <cstdint>
#include "Database/Remote/IMessage.h"

namespace korvane::db
{

//! Answers with a stream's capabilities, position and bytes left to read.
class StmStatResult : public IMessage
{
	KORVANE_RTTI_CLASS;

public:
	StmStatResult();

	bool serialize(ISerializer& serializer) override;

	bool getCanRead() const { return m_canRead; }

	bool getCanWrite() const { return m_canWrite; }

	bool getCanSeek() const { return m_canSeek; }

	int32_t getTell() const { return m_tell; }

	int32_t getAvailable() const { return m_available; }

private:
	bool m_canRead = false;
	bool m_canWrite = false;
	bool m_canSeek = false;
	int32_t m_tell = 0;
	int32_t m_available = 0;
};

}
