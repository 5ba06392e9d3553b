#include "Net/Socket.h"

#include <unistd.h>

namespace korvane::net
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.net.Socket", Socket, Object)

Socket::Socket() = default;

Socket::~Socket()
{
	close();
}

void Socket::close()
{
	if (m_handle != -1)
	{
		// Not retried on EINTR: the descriptor is gone either way on Linux.
		::close(m_handle);
		m_handle = -1;
	}
}

}
