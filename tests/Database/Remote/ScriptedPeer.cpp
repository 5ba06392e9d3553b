/*
 * Runs one thread that takes a single client through readRequest and the script, while the atomic
 * m_handle lets other threads send on the socket or shut it down.
 */
#include "ScriptedPeer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace korvane::db::remotetest
{

ScriptedPeer::ScriptedPeer(Script script, bool scriptsOpen)
:	m_script(std::move(script))
,	m_scriptsOpen(scriptsOpen)
{
	m_thread = std::thread([this] { run(); });
}

ScriptedPeer::~ScriptedPeer()
{
	m_listener.stop();
	hangUp();
	m_thread.join();
}

void ScriptedPeer::hangUp()
{
	const int handle = m_handle.load();
	if (handle != -1)
		::shutdown(handle, SHUT_RDWR);
}

bool ScriptedPeer::sendNow(const std::vector<uint8_t>& bytes)
{
	const int handle = m_handle.load();
	return handle != -1 && sendBytes(handle, bytes);
}

std::wstring ScriptedPeer::host() const
{
	return L"127.0.0.1:" + std::to_wstring(m_listener.port());
}

void ScriptedPeer::run()
{
	const int handle = m_listener.accept();
	if (handle == -1)
		return;
	m_handle = handle;
	WireRequest request;
	while (readRequest(handle, request))
	{
		if (request.type == "korvane.db.DbmOpen" && !m_scriptsOpen)
		{
			sendBytes(handle, WireWriter("korvane.db.MsgStatus").i32(0).data());
			continue;
		}
		++m_requestsSeen;
		if (!m_script(handle, request))
			break;
	}
	// Cleared before the close, so a later hangUp or sendNow finds -1 and not a descriptor number
	// the system may have reused.
	m_handle = -1;
	::close(handle);
}

}
