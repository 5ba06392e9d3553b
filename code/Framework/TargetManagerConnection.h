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
 */
class TargetManagerConnection : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	bool connect(const std::wstring& host, int32_t port);

	void setFrameRate(float framesPerSecond) { m_frameRate.store(framesPerSecond, std::memory_order_relaxed); }

	float getFrameRate() const { return m_frameRate.load(std::memory_order_relaxed); }

	//! Sends the stored rate; a broken connection is ignored.
	void update();

private:
	korvane::Ref<korvane::net::TcpSocket> m_socket;
	korvane::Ref<korvane::net::SocketStream> m_stream;
	std::atomic<float> m_frameRate{ 0.0f };
};

}
