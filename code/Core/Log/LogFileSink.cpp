/*
 * Encodes the line before taking the lock, so that threads wait for each other only during the
 * write itself. Changing the stream takes the same lock and so cannot fall into the middle of a
 * line.
 */
#include "Core/Log/LogFileSink.h"

#include <string>

#include "Core/Io/Utf8Encoding.h"
#include "Core/Thread/ScopedLock.h"

namespace korvane
{

void LogFileSink::log(const std::wstring& line)
{
	Utf8Encoding utf8;
	std::string bytes(line.size() * IEncoding::MaxEncodedSize + 2, '\0');
	int32_t size = utf8.encode(line.data(), int32_t(line.size()), reinterpret_cast<uint8_t*>(bytes.data()));
	bytes[size++] = '\r';
	bytes[size++] = '\n';

	ScopedLock lock(m_lock);
	if (m_stream)
		m_stream->write(bytes.data(), size);
}

Ref<IStream> LogFileSink::setStream(IStream* stream)
{
	ScopedLock lock(m_lock);
	Ref<IStream> previous = m_stream;
	m_stream = stream;
	return previous;
}

}
