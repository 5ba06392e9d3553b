#pragma once

#include "Core/Io/IStream.h"
#include "Core/Ref.h"

namespace korvane::flash
{

/*! Passes every call on to the stream it wraps and remembers, until cleared, that a read came
 * back short: the bit reader hands out stale bits past the end of the data, so the movie reader
 * asks this flag after every tag instead of trusting what the records hold.
 */
class SwfStream : public IStream
{
public:
	explicit SwfStream(IStream* stream);

	bool hasEnded() const { return m_ended; }

	void clearEnded() { m_ended = false; }

	IStream* getInner() const { return m_stream; }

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
	bool m_ended = false;
};

}
