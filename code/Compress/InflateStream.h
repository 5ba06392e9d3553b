#pragma once

#include <cstdint>
#include <memory>

#include "Core/Io/IStream.h"

namespace korvane::compress
{

/*! Read-only stream of the inflated bytes of zlib data read from another stream.
 *
 * Positions continue the source's numbering: the first inflated byte has the position the source
 * stood at when this stream was made, so offsets counted in an uncompressed file stay valid
 * behind an uncompressed header. The inflated size is unknown, so available is always 0 and
 * SeekEnd takes its offset as an absolute position like SeekSet. Seeking forward inflates and
 * discards; seeking backward starts over from the beginning of the compressed data.
 *
 * Corrupt or truncated data ends the stream where inflating stops: the read returns what came
 * before, later reads return 0.
 */
class InflateStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	explicit InflateStream(IStream* source);

	~InflateStream() override;

	//! Ends inflating and lets go of the source (without closing it); the stream is unusable after.
	void close() override;

	bool canRead() override;

	bool canWrite() override;

	bool canSeek() override;

	int32_t tell() override;

	int32_t available() override;

	//! The position reached (a target before the start gives the start), or -1 when the data end first.
	int32_t seek(SeekOriginType origin, int32_t offset) override;

	int32_t read(void* block, int32_t count) override;

	int32_t write(const void* block, int32_t count) override;

	void flush() override;

private:
	struct Impl;
	std::unique_ptr<Impl> m_impl;
};

}
