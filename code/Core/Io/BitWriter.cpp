/*
 * Writes a partly filled last byte to the stream, on flush or at the latest on destruction.
 */
#include "Core/Io/BitWriter.h"

#include "Core/Assert.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.BitWriter", BitWriter, Object)

BitWriter::BitWriter(IStream* stream)
:	m_stream(stream)
{
	KORVANE_ASSERT(stream != nullptr);
}

BitWriter::~BitWriter()
{
	flush();
}

void BitWriter::flush()
{
	if (m_pendingBits > 0)
	{
		m_stream->write(&m_pendingByte, 1);
		// Keeps a second flush from writing the byte again.
		m_pendingBits = 0;
	}
}

}
