/*
 * Serves a provider database over loopback sockets. An accept thread starts one serve thread per
 * connection, which reads a request, records it, lets answer carry it out on the database, and
 * sends the reply or what the override puts in its place. Objects the client may refer to later
 * sit in m_held under a number, tagged with a kind and the connection that got it. m_lock guards
 * this shared state, so requests from different connections are carried out one at a time.
 */
#include "RemoteTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "Core/Io/ReadExact.h"
#include "Core/RefArray.h"
#include "Database/Provider/IProviderBus.h"
#include "Database/Provider/IProviderGroup.h"
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db::remotetest
{
namespace
{

WireWriter status(int32_t value)
{
	return std::move(WireWriter("korvane.db.MsgStatus").i32(value));
}

WireWriter handleResult(uint32_t handle)
{
	return std::move(WireWriter("korvane.db.MsgHandleResult").u32(handle));
}

WireWriter stringResult(const std::wstring& value)
{
	return std::move(WireWriter("korvane.db.MsgStringResult").text(value));
}

}

LoopbackListener::LoopbackListener()
{
	m_handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	// The zeroed address leaves the port at 0, which makes the system pick a free one; getsockname
	// then reads back which.
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	::bind(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof(address));
	::listen(m_handle, 16);
	socklen_t length = sizeof(address);
	getsockname(m_handle, reinterpret_cast<sockaddr*>(&address), &length);
	m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
	::close(m_handle);
}

int LoopbackListener::accept()
{
	return ::accept4(m_handle, nullptr, nullptr, SOCK_CLOEXEC);
}

// Shutting the socket down makes a blocked accept return -1, while the descriptor stays open until
// the destructor, so its number cannot be reused under the waiting thread.
void LoopbackListener::stop()
{
	::shutdown(m_handle, SHUT_RDWR);
}

RemoteTestServer::RemoteTestServer(IProviderDatabase* database, const std::wstring& name)
:	m_database(database)
,	m_name(name)
{
	// Started in the body and not in the initializer list, because m_lock and the containers are
	// declared after m_acceptThread and must exist before the loop runs.
	m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The order matters. Once the accept thread is joined no connection can be added; shutting the
// sockets down then wakes the serve threads. They are joined without m_lock, because serve takes
// it again before it ends, and the sockets are closed only after that, so no thread is left using
// a descriptor number.
RemoteTestServer::~RemoteTestServer()
{
	m_listener.stop();
	m_acceptThread.join();
	std::vector<Connection*> connections;
	{
		std::lock_guard<std::mutex> lock(m_lock);
		for (auto& connection : m_connections)
		{
			::shutdown(connection->handle, SHUT_RDWR);
			connections.push_back(connection.get());
		}
	}
	for (Connection* connection : connections)
		connection->thread.join();
	for (auto& connection : m_connections)
		::close(connection->handle);
	m_held.clear();
}

std::wstring RemoteTestServer::host() const
{
	return L"127.0.0.1:" + std::to_wstring(port());
}

std::vector<WireRequest> RemoteTestServer::requests() const
{
	std::lock_guard<std::mutex> lock(m_lock);
	return m_requests;
}

void RemoteTestServer::clearRequests()
{
	std::lock_guard<std::mutex> lock(m_lock);
	m_requests.clear();
}

std::vector<std::string> RemoteTestServer::requestTypes() const
{
	std::vector<std::string> types;
	for (const WireRequest& request : requests())
		types.push_back(request.type);
	return types;
}

size_t RemoteTestServer::liveHandles() const
{
	std::lock_guard<std::mutex> lock(m_lock);
	return m_held.size();
}

void RemoteTestServer::acceptLoop()
{
	for (;;)
	{
		const int handle = m_listener.accept();
		if (handle == -1)
			return;
		// The lock keeps DbmPutEvent from walking m_connections while it grows. serve gets a plain
		// pointer, which stays valid because the vector owns each Connection through a unique_ptr
		// and moves only that.
		std::lock_guard<std::mutex> lock(m_lock);
		auto connection = std::make_unique<Connection>();
		connection->handle = handle;
		Connection* served = connection.get();
		m_connections.push_back(std::move(connection));
		served->thread = std::thread([this, served] { serve(served); });
	}
}

// Holds m_lock while a request is recorded, answered and overridden, so an override must not call
// requests() or another member that locks. Sending happens outside the lock, so a client slow to
// read does not stall the other connections.
void RemoteTestServer::serve(Connection* connection)
{
	WireRequest request;
	while (readRequest(connection->handle, request))
	{
		std::vector<uint8_t> reply;
		{
			std::lock_guard<std::mutex> lock(m_lock);
			m_requests.push_back(request);
			// Carried out before the override is asked, so a replaced or withheld reply still
			// leaves its effects, such as a new handle in m_held.
			reply = answer(connection, request).data();
			if (m_override)
			{
				if (std::optional<std::vector<uint8_t>> overridden = m_override(request))
					reply = *overridden;
			}
		}
		if (!reply.empty() && !sendBytes(connection->handle, reply))
			break;
	}
	std::lock_guard<std::mutex> lock(m_lock);
	// Handles of a connection end with it.
	for (auto it = m_held.begin(); it != m_held.end();)
		it = it->second.owner == connection ? m_held.erase(it) : std::next(it);
}

void RemoteTestServer::setOverride(Override override)
{
	std::lock_guard<std::mutex> lock(m_lock);
	m_override = std::move(override);
}

// Needs m_lock held. Numbers start at 1, so the 0 that answer uses for a request without numbers
// matches no entry. The Ref in Held keeps the object alive until the handle is released.
uint32_t RemoteTestServer::hold(char kind, Object* object, Connection* owner)
{
	const uint32_t handle = m_nextHandle++;
	m_held[handle] = Held{ kind, object, owner };
	return handle;
}

// The kind tag is what makes the static_cast valid: a stream's handle sent with a group request
// gives null here, and answer then ends in status 1.
template <typename T>
T* RemoteTestServer::held(uint32_t handle, char kind)
{
	auto found = m_held.find(handle);
	if (found == m_held.end() || found->second.kind != kind)
		return nullptr;
	return static_cast<T*>(found->second.object.ptr());
}

// Requests that need no particular kind of object come first, then those on a group, an instance
// and a stream. Whatever matches no branch, be it an unknown handle or a request unfit for the
// kind, falls through to status 1.
WireWriter RemoteTestServer::answer(Connection* connection, const WireRequest& request)
{
	const std::string& type = request.type;
	const uint32_t handle = request.numbers.empty() ? 0 : uint32_t(request.numbers[0]);

	if (type == "korvane.db.DbmOpen")
		return status(request.texts[0] == m_name ? 0 : 1);
	if (type == "korvane.db.DbmClose")
		return status(0);
	if (type == "korvane.db.DbmGetBus")
		return handleResult(hold('B', nullptr, connection));
	if (type == "korvane.db.DbmGetRootGroup")
		return handleResult(hold('G', m_database->getRootGroup(), connection));
	// Both requests do the same: a stream is closed before its entry goes, and releasing a number
	// twice answers 1 the second time.
	if (type == "korvane.db.CnmReleaseObject" || type == "korvane.db.StmClose")
	{
		auto found = m_held.find(handle);
		if (found == m_held.end())
			return status(1);
		if (found->second.kind == 'S')
			static_cast<IStream*>(found->second.object.ptr())->close();
		m_held.erase(found);
		return status(0);
	}
	if (type == "korvane.db.DbmPutEvent")
	{
		if (m_held.find(handle) == m_held.end())
			return status(1);
		// The sender gets its own event too, with the last flag false. With connections A and B, a
		// put from A queues false for A and true for B.
		for (auto& other : m_connections)
		{
			WireWriter event("korvane.db.DbmGetEventResult");
			event.boolean(true).i32(request.numbers[1]).guid(request.guids[0]).boolean(other.get() != connection);
			other->events.push_back(event);
		}
		return status(0);
	}
	if (type == "korvane.db.DbmGetEvent")
	{
		// Having no event still means a full reply with all four members, since the reader takes
		// one that is cut short as a failure.
		if (connection->events.empty())
			return std::move(WireWriter("korvane.db.DbmGetEventResult").boolean(false).i32(0).guid(Guid()).boolean(false));
		WireWriter event = connection->events.front();
		connection->events.pop_front();
		return event;
	}

	if (IProviderGroup* group = held<IProviderGroup>(handle, 'G'))
	{
		if (type == "korvane.db.DbmGetGroupName")
			return stringResult(group->getName());
		if (type == "korvane.db.DbmRenameGroup")
			return status(group->rename(request.texts[0]) ? 0 : 1);
		if (type == "korvane.db.DbmRemoveGroup")
			return status(group->remove() ? 0 : 1);
		if (type == "korvane.db.DbmCreateGroup")
		{
			Ref<IProviderGroup> created = group->createGroup(request.texts[0]);
			return created ? handleResult(hold('G', created, connection)) : status(1);
		}
		if (type == "korvane.db.DbmCreateInstance")
		{
			Ref<IProviderInstance> created = group->createInstance(request.texts[0], request.guids[0]);
			return created ? handleResult(hold('I', created, connection)) : status(1);
		}
		if (type == "korvane.db.DbmGetChildGroups" || type == "korvane.db.DbmGetChildInstances")
		{
			std::vector<uint32_t> handles;
			if (type == "korvane.db.DbmGetChildGroups")
			{
				RefArray<IProviderGroup> children;
				group->getChildGroups(children);
				for (uint32_t i = 0; i < children.size(); ++i)
					handles.push_back(hold('G', children[i], connection));
			}
			else
			{
				RefArray<IProviderInstance> children;
				group->getChildInstances(children);
				for (uint32_t i = 0; i < children.size(); ++i)
					handles.push_back(hold('I', children[i], connection));
			}
			WireWriter reply("korvane.db.MsgHandleArrayResult");
			reply.u32(uint32_t(handles.size()));
			for (uint32_t child : handles)
				reply.u32(child);
			return reply;
		}
	}

	if (IProviderInstance* instance = held<IProviderInstance>(handle, 'I'))
	{
		if (type == "korvane.db.DbmGetInstancePrimaryType")
			return stringResult(instance->getPrimaryTypeName());
		if (type == "korvane.db.DbmGetInstanceName")
			return stringResult(instance->getName());
		if (type == "korvane.db.DbmOpenTransaction")
			return status(instance->openTransaction() ? 0 : 1);
		if (type == "korvane.db.DbmCommitTransaction")
			return status(instance->commitTransaction() ? 0 : 1);
		if (type == "korvane.db.DbmCloseTransaction")
			return status(instance->closeTransaction() ? 0 : 1);
		if (type == "korvane.db.DbmSetInstanceName")
			return status(instance->setName(request.texts[0]) ? 0 : 1);
		if (type == "korvane.db.DbmSetInstanceGuid")
			return status(instance->setGuid(request.guids[0]) ? 0 : 1);
		if (type == "korvane.db.DbmRemoveInstance")
			return status(instance->remove() ? 0 : 1);
		if (type == "korvane.db.DbmGetInstanceGuid")
			return std::move(WireWriter("korvane.db.MsgGuidResult").guid(instance->getGuid()));
		if (type == "korvane.db.DbmGetDataNames")
		{
			std::vector<std::wstring> names;
			instance->getDataNames(names);
			WireWriter reply("korvane.db.MsgStringArrayResult");
			reply.u32(uint32_t(names.size()));
			for (const std::wstring& name : names)
				reply.text(name);
			return reply;
		}
		if (type == "korvane.db.DbmReadObject" || type == "korvane.db.DbmWriteObject")
		{
			const TypeInfo* serializerType = nullptr;
			const bool reading = type == "korvane.db.DbmReadObject";
			Ref<IStream> stream = reading ? instance->readObject(serializerType) : instance->writeObject(request.texts[0], serializerType);
			if (!stream || !serializerType)
				return status(1);
			WireWriter reply(reading ? "korvane.db.DbmReadObjectResult" : "korvane.db.DbmWriteObjectResult");
			reply.u32(hold('S', stream, connection)).text(serializerType->getName());
			return reply;
		}
		if (type == "korvane.db.DbmReadData" || type == "korvane.db.DbmWriteData")
		{
			Ref<IStream> stream = type == "korvane.db.DbmReadData" ? instance->readData(request.texts[0]) : instance->writeData(request.texts[0]);
			return stream ? handleResult(hold('S', stream, connection)) : status(1);
		}
	}

	if (IStream* stream = held<IStream>(handle, 'S'))
	{
		if (type == "korvane.db.StmGetStat")
		{
			const bool seekable = stream->canSeek();
			return std::move(WireWriter("korvane.db.StmStatResult").boolean(stream->canRead()).boolean(stream->canWrite())
				.boolean(seekable).i32(seekable ? stream->tell() : 0).i32(seekable ? stream->available() : 0));
		}
		if (type == "korvane.db.StmSeek")
			return std::move(WireWriter("korvane.db.MsgIntResult").i32(stream->seek(IStream::SeekOriginType(request.numbers[1]), request.numbers[2])));
		if (type == "korvane.db.StmRead")
		{
			// At most 2048 bytes go into one reply, the largest block its reader accepts. Short
			// reads are joined: 5000 wanted with a first read of 1500 leads to another of up to
			// 548.
			const int32_t wanted = std::min(request.numbers[1], 2048);
			uint8_t block[2048];
			int32_t got = 0;
			while (got < wanted)
			{
				const int32_t n = stream->read(block + got, wanted - got);
				if (n <= 0)
					break;
				got += n;
			}
			return std::move(WireWriter("korvane.db.StmReadResult").i32(got).u32(uint32_t(got)).bytes(block, size_t(got)));
		}
		if (type == "korvane.db.StmWrite")
		{
			// The result is clamped before the cast, since -1 would otherwise go out as 4294967295
			// bytes written.
			const int32_t written = stream->write(request.block.data(), int32_t(request.block.size()));
			return std::move(WireWriter("korvane.db.StmWriteResult").u32(uint32_t(std::max(written, 0))));
		}
	}

	return status(1);
}

}
