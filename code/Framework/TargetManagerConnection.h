#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Net/SocketStream.h"
#include "Net/TcpSocket.h"

namespace palisar
{

/*! Reports the frame rate to a target manager, a development tool listening on a TCP port:
 * each update sends one 4-byte record, the rate as a little-endian IEEE single. Nothing is read
 * back. The main thread stores the rate, the "Database events" thread sends it.
 *
 * Nothing here waits on the tool for long: a host that does not answer fails the connect after
 * ConnectTimeout, and the socket never blocks a send afterwards. A record that cannot go out at
 * once, because the tool closed the connection or left about two minutes of records unread,
 * drops the connection with one line; the run goes on without reports.
 */
class TargetManagerConnection : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Milliseconds a connect may wait for the host to answer.
	static constexpr int32_t ConnectTimeout = 1000;

	bool connect(const std::wstring& host, int32_t port);

	void setFrameRate(float framesPerSecond) { m_frameRate.store(framesPerSecond, std::memory_order_relaxed); }

	float getFrameRate() const { return m_frameRate.load(std::memory_order_relaxed); }

	//! Sends the stored rate; does nothing once the connection was dropped.
	void update();

	//! Connected and not dropped; any thread may ask while the sending thread drops it.
	bool isConnected() const { return m_connected.load(std::memory_order_acquire); }

private:
	korvane::Ref<korvane::net::TcpSocket> m_socket;
	korvane::Ref<korvane::net::SocketStream> m_stream;
	std::atomic<float> m_frameRate{ 0.0f };
	std::atomic<bool> m_connected{ false };

	void drop(const wchar_t* reason);
};

}
