/*
 * Connects to a database server named by a connection string and hands out objects for its bus and
 * root group. open() must succeed first: it starts the network, connects a socket, wraps it in a
 * RemoteConnection and asks the server to open the database. The objects handed out share that
 * connection, so after close() or a broken exchange their requests fail at once. m_networkStarted
 * pairs a successful Network::initialize() with one finalize(), whether close() or the destructor
 * gets there first.
 */
#include "Database/Remote/RemoteDatabase.h"

#include <optional>
#include <string>
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Database/ConnectionString.h"
#include "Database/Remote/Messages/DbmClose.h"
#include "Database/Remote/Messages/DbmGetBus.h"
#include "Database/Remote/Messages/DbmGetRootGroup.h"
#include "Database/Remote/Messages/DbmOpen.h"
#include "Database/Remote/Messages/MsgHandleResult.h"
#include "Database/Remote/Messages/MsgStatus.h"
#include "Database/Remote/RemoteBus.h"
#include "Database/Remote/RemoteConnection.h"
#include "Database/Remote/RemoteGroup.h"
#include "Database/Remote/RemoteStatus.h"
#include "Net/Network.h"
#include "Net/SocketAddressIPv4.h"
#include "Net/TcpSocket.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.db.RemoteDatabase", 0, RemoteDatabase, IProviderDatabase)

RemoteDatabase::RemoteDatabase()
:	m_replyTimeout(RemoteConnection::DefaultReplyTimeout)
{
}

RemoteDatabase::~RemoteDatabase()
{
	// close() returns early without a connection, so after a failed open() the network may still
	// be up until this call.
	stopNetwork();
}

bool RemoteDatabase::create(const ConnectionString&)
{
	// Refuses any connection string: a server's database can be opened from here, not created.
	return false;
}

bool RemoteDatabase::open(const ConnectionString& connectionString)
{
	if (!connectionString.have(L"host") || !connectionString.have(L"database"))
		return false;

	std::wstring host = connectionString.get(L"host");
	const std::wstring databaseName = connectionString.get(L"database");

	int32_t port = DefaultPort;
	// Splits at the first colon: "server:8000" gives host "server" and port 8000. Without a colon
	// the whole text is the host and DefaultPort stands.
	const size_t colon = host.find(L':');
	if (colon != std::wstring::npos)
	{
		const std::wstring portText = host.substr(colon + 1);
		host = host.substr(0, colon);
		// Refused rather than cut to 16 bits: ":70000" must not quietly reach port 4464.
		port = core::parseInteger<int32_t>(portText).value_or(0);
		// Text that did not parse has become 0 and is refused here as well.
		if (port < 1 || port > 65535)
		{
			log::error << L"Failed to open database; port \"" << portText << L"\" of host \"" << host << L"\" is not a number from 1 to 65535" << Endl;
			return false;
		}
	}

	// A retry after a failed connect finds the network already started and must not initialize it
	// again, as stopNetwork() finalizes once.
	if (!m_networkStarted)
	{
		if (!net::Network::initialize())
		{
			log::error << L"Failed to open database; network initialization failed" << Endl;
			return false;
		}
		m_networkStarted = true;
	}

	Ref<net::TcpSocket> socket = new net::TcpSocket();
	if (!socket->connect(net::SocketAddressIPv4(host, uint16_t(port))))
	{
		log::error << L"Failed to open database; unable to connect to server \"" << host << L"\" (port " << port << L")" << Endl;
		return false;
	}

	m_connection = new RemoteConnection(socket, m_replyTimeout);

	// The failed exchange is told in this one error line; its cause goes to the debug log.
	DbmOpen request(databaseName);
	std::wstring failure;
	Ref<MsgStatus> status = m_connection->sendMessage<MsgStatus>(&request, &failure);
	// A non-zero status is still a reply of the expected class, so failure stays empty then; only
	// a failed exchange fills it.
	if (succeeded(status))
		return true;

	log::error << L"Failed to open database; unable to open server database \"" << databaseName << L"\"" << Endl;
	if (!failure.empty())
		log::debug << L"Remote database exchange failed; " << failure << Endl;
	// A connection whose database did not open must not serve later requests.
	m_connection->destroy();
	m_connection = nullptr;
	return false;
}

void RemoteDatabase::close()
{
	if (!m_connection)
		return;

	DbmClose request;
	Ref<MsgStatus> status = m_connection->sendMessage<MsgStatus>(&request);
	if (!status || status->getStatus() != 0)
		log::warning << L"Unable to close server database" << Endl;

	// Done whatever the server answered; groups and buses that still hold the connection get null
	// replies from then on.
	m_connection->destroy();
	m_connection = nullptr;
	stopNetwork();
}

Ref<IProviderBus> RemoteDatabase::getBus()
{
	if (!m_connection)
		return nullptr;
	DbmGetBus request;
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	if (!result)
		return nullptr;
	// The new bus takes on the handle and releases it on the server when destroyed.
	return new RemoteBus(m_connection, result->getHandle());
}

Ref<IProviderGroup> RemoteDatabase::getRootGroup()
{
	if (!m_connection)
		return nullptr;
	DbmGetRootGroup request;
	Ref<MsgHandleResult> result = m_connection->sendMessage<MsgHandleResult>(&request);
	if (!result)
		return nullptr;
	return new RemoteGroup(m_connection, result->getHandle());
}

void RemoteDatabase::stopNetwork()
{
	if (m_networkStarted)
	{
		net::Network::finalize();
		m_networkStarted = false;
	}
}

}
