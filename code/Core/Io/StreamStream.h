#pragma once

#include "Core/Io/IStream.h"

namespace korvane
{

/*! A window of another stream, from the inner position at construction to an end offset
 * (an absolute inner position; below 0: the inner stream's end). Positions are relative to
 * the window's start; seeks are kept inside the window and neither reads nor writes cross it.
 */
class StreamStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	StreamStream(IStream* stream, int32_t endOffset);

	//! Closes the inner stream.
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
	int32_t m_startOffset;
	int32_t m_endOffset;

	//! Bytes from the inner position to the window's end, or `count` when the window is open-ended.
	int32_t room(int32_t count);
};

}
