#pragma once

#include "Core/Io/IStream.h"

namespace korvane
{

//! Stream over a fixed block of memory that the caller owns and keeps alive.
class MemoryStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	MemoryStream(void* block, int32_t size, bool readable, bool writable);

	void close() override;

	bool canRead() override;

	bool canWrite() override;

	bool canSeek() override;

	int32_t tell() override;

	int32_t available() override;

	//! Clamped into the block: before the start gives the start, at or past the end gives the end.
	int32_t seek(SeekOriginType origin, int32_t offset) override;

	int32_t read(void* block, int32_t count) override;

	int32_t write(const void* block, int32_t count) override;

	void flush() override;

private:
	uint8_t* m_start;
	uint8_t* m_current;
	int32_t m_size;
	bool m_readable;
	bool m_writable;
};

}
