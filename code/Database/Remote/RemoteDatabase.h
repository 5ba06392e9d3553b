#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Database/Provider/IProviderDatabase.h"

namespace korvane::db
{

class RemoteConnection;

/*! A database that a database server keeps, reached over one TCP connection: every provider
 * operation is one request and its reply, and nothing is cached here. Connection-string keys
 * "host" (a host name or dotted IPv4 address, optionally ":" and a port from 1 to 65535;
 * 33666 without one) and "database" (the server's name for it). A remote database cannot be
 * created.
 *
 * The protocol is plain, unauthenticated TCP: serve it only on a trusted network.
 */
class RemoteDatabase : public IProviderDatabase
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint16_t DefaultPort = 33666;

	RemoteDatabase();

	~RemoteDatabase() override;

	//! False, always.
	bool create(const ConnectionString& connectionString) override;

	bool open(const ConnectionString& connectionString) override;

	void close() override;

	Ref<IProviderBus> getBus() override;

	Ref<IProviderGroup> getRootGroup() override;

	//! Bounds each wait for a reply of connections opened afterwards, in milliseconds.
	void setReplyTimeout(int32_t replyTimeout) { m_replyTimeout = replyTimeout; }

	//! Null while closed.
	RemoteConnection* getConnection() const { return m_connection; }

private:
	Ref<RemoteConnection> m_connection;
	int32_t m_replyTimeout;
	bool m_networkStarted = false;

	void stopNetwork();
};

}
