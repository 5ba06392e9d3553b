#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include "Core/Ref.h"
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db
{

class RemoteConnection;
class RemoteStream;

/*! An instance on the server, named by its handle; its destruction releases the handle there.
 * Object and data streams come wrapped in a buffered stream, so that small reads and writes
 * travel in 4096-byte pieces; a stream whose status the server does not give is not handed out.
 *
 * The write streams handed out are kept until the changes end: a commit first closes those the
 * caller left open, and fails when the server did not take every byte written to any of them,
 * so that nothing counts as stored that the server did not take.
 */
class RemoteInstance : public IProviderInstance
{
	KORVANE_RTTI_CLASS;

public:
	RemoteInstance(RemoteConnection* connection, uint32_t handle);

	~RemoteInstance() override;

	std::wstring getPrimaryTypeName() override;

	bool openTransaction() override;

	bool commitTransaction() override;

	bool closeTransaction() override;

	std::wstring getName() override;

	bool setName(const std::wstring& name) override;

	Guid getGuid() override;

	bool setGuid(const Guid& guid) override;

	bool remove() override;

	Ref<IStream> readObject(const TypeInfo*& outSerializerType) override;

	Ref<IStream> writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType) override;

	uint32_t getDataNames(std::vector<std::wstring>& outDataNames) override;

	Ref<IStream> readData(const std::wstring& dataName) override;

	Ref<IStream> writeData(const std::wstring& dataName) override;

	uint32_t getHandle() const { return m_handle; }

private:
	struct Written
	{
		Ref<IStream> stream;
		Ref<RemoteStream> remoteStream;
		//! What was written, for the error line.
		std::wstring what;
	};

	Ref<RemoteConnection> m_connection;
	uint32_t m_handle;
	//! Guards the write streams, which data writes reach from any thread.
	std::mutex m_writtenLock;
	std::vector<Written> m_written;

	//! The buffered remote stream of an object reply, or null for a serializer not known here.
	template <typename Result>
	Ref<IStream> objectStream(Result* result, const TypeInfo*& outSerializerType, const wchar_t* operation, const std::wstring& written);

	/*! The buffered stream over the server's stream, or null with an error line when the server
	 * gives no status for it or it cannot do what the operation needs. A write stream (one with
	 * a description of what is `written`) is kept.
	 */
	Ref<IStream> bufferedStream(uint32_t streamHandle, const wchar_t* operation, const std::wstring& written);

	//! Closes the kept write streams and drops them; the description of one the server did not take whole, if any.
	std::wstring closeWritten(bool keepOnFailure);
};

}
