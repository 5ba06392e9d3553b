#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Database/Provider/IProviderDatabase.h"
#include "RemoteWire.h"

namespace korvane::db::remotetest
{

//! A listening socket on 127.0.0.1 with a port the system chose; never bound elsewhere.
class LoopbackListener
{
public:
	LoopbackListener();

	~LoopbackListener();

	uint16_t port() const { return m_port; }

	//! The next connection's handle, or -1 once stopped.
	int accept();

	//! Wakes a thread blocked in accept.
	void stop();

private:
	int m_handle = -1;
	uint16_t m_port = 0;
};

/*! A database server for the tests: serves one open provider database under one name, with the
 * message set of the remote protocol, to any number of connections at once. Failures are
 * answered with a failure status. Events travel between the connections through the server.
 * Every request is recorded, and the handles that were given out and not yet released counted.
 */
class RemoteTestServer
{
public:
	RemoteTestServer(IProviderDatabase* database, const std::wstring& name);

	~RemoteTestServer();

	uint16_t port() const { return m_listener.port(); }

	std::wstring host() const;

	//! Requests so far, in arrival order.
	std::vector<WireRequest> requests() const;

	void clearRequests();

	//! Type names of the requests so far.
	std::vector<std::string> requestTypes() const;

	size_t liveHandles() const;

	/*! Called once each request has been carried out: bytes it returns are sent in place of the
	 * answer (none at all for an empty vector); nothing sends the answer as usual.
	 */
	using Override = std::function<std::optional<std::vector<uint8_t>>(const WireRequest& request)>;

	void setOverride(Override override);

private:
	struct Connection
	{
		int handle = -1;
		std::thread thread;
		std::deque<WireWriter> events;
	};

	struct Held
	{
		char kind;
		Ref<Object> object;
		Connection* owner;
	};

	Ref<IProviderDatabase> m_database;
	std::wstring m_name;
	LoopbackListener m_listener;
	std::thread m_acceptThread;
	//! Guards the connections, the held objects, the handle counter, the requests and the override.
	mutable std::mutex m_lock;
	std::vector<std::unique_ptr<Connection>> m_connections;
	std::map<uint32_t, Held> m_held;
	uint32_t m_nextHandle = 1;
	std::vector<WireRequest> m_requests;
	Override m_override;

	void acceptLoop();

	void serve(Connection* connection);

	//! The reply to one request; called with the lock held.
	WireWriter answer(Connection* connection, const WireRequest& request);

	uint32_t hold(char kind, Object* object, Connection* owner);

	template <typename T>
	T* held(uint32_t handle, char kind);
};

}
