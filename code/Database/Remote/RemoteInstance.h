#pragma once

#include <cstdint>
#include "Core/Ref.h"
#include "Database/Provider/IProviderInstance.h"

namespace korvane::db
{

class RemoteConnection;

/*! An instance on the server, named by its handle; its destruction releases the handle there.
 * Object and data streams come wrapped in a buffered stream, so that small reads and writes
 * travel in 4096-byte pieces.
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
	Ref<RemoteConnection> m_connection;
	uint32_t m_handle;

	//! The buffered remote stream of an object reply, or null for a serializer not known here.
	template <typename Result>
	Ref<IStream> objectStream(Result* result, const TypeInfo*& outSerializerType);

	Ref<IStream> bufferedStream(uint32_t streamHandle);
};

}
