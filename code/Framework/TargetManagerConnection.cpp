#include "Framework/TargetManagerConnection.h"

#include <cstring>

#include "Core/Log/Log.h"
#include "Net/SocketAddressIPv4.h"

using namespace korvane;

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.TargetManagerConnection", TargetManagerConnection, korvane::Object)

bool TargetManagerConnection::connect(const std::wstring& host, int32_t port)
{
	m_socket = new net::TcpSocket();
	// A port outside 16 bits names no listener.
	if (!m_socket || port <= 0 || port > 0xFFFF || !m_socket->connect(net::SocketAddressIPv4(host, uint16_t(port))))
	{
		log::error << L"Unable to connect to target manager" << Endl;
		return false;
	}
	m_stream = new net::SocketStream(m_socket);
	log::info << L"Connnection to target manager established successfully" << Endl;
	return true;
}

void TargetManagerConnection::update()
{
	if (!m_stream)
		return;
	const float frameRate = getFrameRate();
	uint32_t bits = 0;
	std::memcpy(&bits, &frameRate, sizeof(bits));
	const uint8_t record[4] = { uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24) };
	m_stream->write(record, sizeof(record));
}

}
