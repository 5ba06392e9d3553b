#pragma once

#include <memory>

#include "Core/Io/IEncoding.h"
#include "Core/Io/IOutputStreamBuffer.h"
#include "Core/Io/IStream.h"

namespace korvane
{

/*! Encodes each piece of text and writes the bytes to a stream at once; nothing is kept
 * between calls. Flushing and closing the stream is left to whoever opened it.
 */
class EncodedStreamBuffer : public IOutputStreamBuffer
{
public:
	EncodedStreamBuffer(IStream* stream, IEncoding* encoding);

	//! \return count, or -1 when encoding failed or the stream took fewer bytes.
	int32_t write(const wchar_t* characters, int32_t count) override;

	/*! Whether any write has failed so far. Sticky, so that a writer can check once at the end
	 * instead of after every piece, and a file that was not written is not reported as written.
	 */
	bool hasFailed() const { return m_failed; }

private:
	Ref<IStream> m_stream;
	Ref<IEncoding> m_encoding;
	std::unique_ptr<uint8_t[]> m_bytes;
	int64_t m_capacity = 0;
	bool m_failed = false;

	int32_t encodeAndWrite(const wchar_t* characters, int32_t count);
};

}
