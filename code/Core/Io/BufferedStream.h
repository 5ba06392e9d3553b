#pragma once

#include <memory>

#include "Core/Io/IStream.h"

namespace korvane
{

/*! A 4096-byte read buffer and write buffer in front of another stream.
 *
 * Pending written bytes reach the inner stream on flush, close, seek, destruction, before a
 * read, or when a write fills the buffer; a write of 4096 bytes or more goes straight through.
 * Over a seekable stream, unread buffered bytes are given back before a write, so a stream
 * that is read and written in turn sees every byte where its position says.
 */
class BufferedStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr int32_t BufferSize = 4096;

	explicit BufferedStream(IStream* stream);

	~BufferedStream() override;

	//! Flushes, closes the inner stream and lets go of it.
	void close() override;

	bool canRead() override;

	bool canWrite() override;

	bool canSeek() override;

	int32_t tell() override;

	int32_t available() override;

	int32_t seek(SeekOriginType origin, int32_t offset) override;

	int32_t read(void* block, int32_t count) override;

	int32_t write(const void* block, int32_t count) override;

	void flush() override;

private:
	Ref<IStream> m_stream;
	int32_t m_bufferSize = BufferSize;
	std::unique_ptr<uint8_t[]> m_readBuffer;
	int32_t m_readPosition = 0;
	int32_t m_readFill = 0;
	std::unique_ptr<uint8_t[]> m_writeBuffer;
	int32_t m_writeFill = 0;

	int32_t readLeft() const { return m_readFill - m_readPosition; }

	//! Hands pending bytes to the inner stream; false when it took fewer.
	bool writePending();

	//! Drops unread buffered bytes and moves the inner stream back to where the reader stands.
	void giveBackUnread();
};

}
