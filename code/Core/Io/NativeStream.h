#pragma once

#include "Core/Io/AccessMode.h"
#include "Core/Io/IStream.h"

namespace korvane
{

//! Stream over an open system file descriptor, which it owns and closes.
class NativeStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	//! `accessMode` holds the AccessMode bits the file was opened with.
	NativeStream(int handle, uint32_t accessMode);

	~NativeStream() override;

	void close() override;

	bool canRead() override;

	bool canWrite() override;

	bool canSeek() override;

	int32_t tell() override;

	//! The size taken at construction less the current position.
	int32_t available() override;

	int32_t seek(SeekOriginType origin, int32_t offset) override;

	int32_t read(void* block, int32_t count) override;

	int32_t write(const void* block, int32_t count) override;

	void flush() override;

private:
	int m_handle;
	uint32_t m_accessMode;
	int32_t m_size = 0;
};

}
