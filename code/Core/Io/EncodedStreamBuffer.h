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

private:
	Ref<IStream> m_stream;
	Ref<IEncoding> m_encoding;
	std::unique_ptr<uint8_t[]> m_bytes;
	int64_t m_capacity = 0;
};

}
