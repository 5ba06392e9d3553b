/*
 * Moves bytes between a caller's buffer and a socket in loops that carry on after partial
 * transfers and interrupted calls. Both directions advance one shared position, which is a plain
 * counter.
 */
#include "Net/SocketStream.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace korvane::net
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.net.SocketStream", SocketStream, IStream)

SocketStream::SocketStream(Socket* socket)
:	m_socket(socket)
{
}

void SocketStream::close()
{
	if (m_socket)
	{
		// Closing first ends the connection even when others still hold the socket object.
		m_socket->close();
		m_socket = nullptr;
	}
}

bool SocketStream::canRead()
{
	return m_socket && m_readable;
}

bool SocketStream::canWrite()
{
	return m_socket && m_writable;
}

bool SocketStream::canSeek()
{
	return false;
}

int32_t SocketStream::tell()
{
	return m_position;
}

int32_t SocketStream::available()
{
	if (!m_socket || m_socket->getHandle() == -1)
		return 0;
	int count = 0;
	if (ioctl(m_socket->getHandle(), FIONREAD, &count) != 0 || count < 0)
		return 0;
	return int32_t(count);
}

int32_t SocketStream::seek(SeekOriginType origin, int32_t offset)
{
	switch (origin)
	{
	case SeekCurrent:
		m_position += offset;
		break;
	case SeekEnd:
		m_position = available() - offset;
		break;
	case SeekSet:
		m_position = offset;
		break;
	}
	return 0;
}

int32_t SocketStream::read(void* block, int32_t count)
{
	if (!m_socket)
		return -1;
	const int handle = m_socket->getHandle();
	// A closed socket has nothing more to give; its old number may already name another file.
	if (handle == -1 || count <= 0)
		return 0;

	char* to = static_cast<char*>(block);
	int32_t received = 0;
	ssize_t result = 0;
	while (received < count)
	{
		result = ::recv(handle, to + received, size_t(count - received), 0);
		// A signal is no failure: the same call is made again, with the offset unchanged.
		if (result < 0 && errno == EINTR)
			continue;
		if (result <= 0)
			break;
		received += int32_t(result);
	}
	m_position += received;
	// With 10 bytes asked for, 6 received and then a close or an error, the answer is 6. With
	// nothing received it is recv's own result, 0 for a close and -1 for an error.
	return received > 0 ? received : int32_t(result);
}

int32_t SocketStream::write(const void* block, int32_t count)
{
	if (!m_socket)
		return -1;
	const int handle = m_socket->getHandle();
	// Unlike in read, a closed socket is a failure here, even for an empty write.
	if (handle == -1)
		return -1;
	if (count <= 0)
		return 0;

	const char* from = static_cast<const char*>(block);
	int32_t sent = 0;
	ssize_t result = 0;
	while (sent < count)
	{
		result = ::send(handle, from + sent, size_t(count - sent), MSG_NOSIGNAL);
		if (result < 0 && errno == EINTR)
			continue;
		if (result < 0)
			break;
		sent += int32_t(result);
	}
	m_position += sent;
	return sent > 0 ? sent : int32_t(result);
}

void SocketStream::flush()
{
}

}
