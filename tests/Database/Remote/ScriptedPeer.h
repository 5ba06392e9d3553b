#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include "RemoteTestServer.h"
#include "RemoteWire.h"

namespace korvane::db::remotetest
{

/*! A raw peer on the loopback address that plays a database server badly, for the failure
 * paths. It accepts one connection, answers "korvane.db.DbmOpen" with status 0 (unless the
 * script is to answer it too) and hands every later request to the script, which sends what it
 * likes; the script returns false to make the peer close the connection. Requests the peer
 * cannot read end it too.
 */
class ScriptedPeer
{
public:
	using Script = std::function<bool(int handle, const WireRequest& request)>;

	explicit ScriptedPeer(Script script, bool scriptsOpen = false);

	~ScriptedPeer();

	std::wstring host() const;

	//! Requests handed to the script so far.
	int32_t requestsSeen() const { return m_requestsSeen.load(); }

	//! Ends the connection from this side, which ends any wait of the client on it.
	void hangUp();

	/*! Sends the bytes now, from the calling thread, once the client is connected: a reply
	 * already waiting when the client asks, so that only a wait for what never comes is timed.
	 */
	bool sendNow(const std::vector<uint8_t>& bytes);

private:
	LoopbackListener m_listener;
	Script m_script;
	bool m_scriptsOpen;
	std::atomic<int> m_handle{ -1 };
	std::atomic<int32_t> m_requestsSeen{ 0 };
	std::thread m_thread;

	void run();
};

}
