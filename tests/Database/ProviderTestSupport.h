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
#include <vector>
#include <gtest/gtest.h>
#include "Core/Guid.h"
#include "Core/Io/IStream.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/Serialization/ISerializer.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Provider/IProviderBus.h"
#include "Database/Provider/IProviderDatabase.h"
#include "Database/Provider/IProviderGroup.h"
#include "Database/Provider/IProviderInstance.h"

/*! An in-memory provider for the front end's tests, created by the type name
 * "test.db.MemoryDatabase". Connection-string keys: "store" names a store that every
 * connection opened with that name shares (create makes it anew, open finds it); "bus"
 * (default true) gives each connection an event bus; "transactions" makes instances keep
 * transactions (changes only inside one, applied by commit, dropped by close), otherwise every
 * change applies at once; "xml" names the XML serializers instead of the binary one.
 * Failures are injected through the store's faults.
 */
namespace korvane::db::test
{

struct MemoryGroupNode;

struct MemoryInstanceNode
{
	std::wstring name;
	Guid guid;
	std::wstring primaryTypeName;
	std::optional<std::vector<uint8_t>> object;
	std::map<std::wstring, std::vector<uint8_t>> data;
	std::weak_ptr<MemoryGroupNode> parent;
};

struct MemoryGroupNode
{
	std::wstring name;
	std::vector<std::shared_ptr<MemoryGroupNode>> groups;
	std::vector<std::shared_ptr<MemoryInstanceNode>> instances;
	std::weak_ptr<MemoryGroupNode> parent;
};

struct MemoryFaults
{
	bool open = false;
	bool nullRootGroup = false;
	bool nullChildGroup = false;
	bool createGroup = false;
	bool createInstance = false;
	bool renameGroup = false;
	bool removeGroup = false;
	bool openTransaction = false;
	bool commitTransaction = false;
	//! Committing the instance of this GUID fails (when valid).
	Guid commitTransactionOf;
	bool closeTransaction = false;
	bool setName = false;
	bool removeInstance = false;
	//! Removing the instance of this GUID fails (when valid).
	Guid removeInstanceOf;
	bool readObject = false;
	bool writeObject = false;
	//! Object streams name a type that is no serializer.
	bool unknownSerializer = false;
	//! Written bytes are refused.
	bool failWrites = false;
};

class MemoryBus;

//! One database's contents, shared by every connection opened on its name.
class MemoryStore
{
public:
	static std::shared_ptr<MemoryStore> create(const std::wstring& name);

	static std::shared_ptr<MemoryStore> find(const std::wstring& name);

	//! Every store is dropped (call between tests).
	static void reset();

	//! Guards the tree, the faults and the buses of the store.
	std::recursive_mutex lock;
	std::shared_ptr<MemoryGroupNode> root;
	MemoryFaults faults;
	std::vector<MemoryBus*> buses;
	//! Calls that reached any group or instance of the store.
	std::atomic<int32_t> calls{ 0 };
	std::atomic<int32_t> streamsClosed{ 0 };
	int32_t closes = 0;

	//! The instance node at a path of names below the root, or null.
	std::shared_ptr<MemoryInstanceNode> findInstance(const std::wstring& path);
};

class MemoryDatabase : public IProviderDatabase
{
	KORVANE_RTTI_CLASS;

public:
	bool create(const ConnectionString& connectionString) override;

	bool open(const ConnectionString& connectionString) override;

	void close() override;

	Ref<IProviderBus> getBus() override;

	Ref<IProviderGroup> getRootGroup() override;

	std::shared_ptr<MemoryStore> getStore() const { return m_store; }

private:
	std::shared_ptr<MemoryStore> m_store;
	Ref<MemoryBus> m_bus;
	bool m_transactions = false;
	bool m_xml = false;

	bool attach(const ConnectionString& connectionString, std::shared_ptr<MemoryStore> store);
};

class MemoryGroup : public IProviderGroup
{
	KORVANE_RTTI_CLASS;

public:
	MemoryGroup(std::shared_ptr<MemoryStore> store, std::shared_ptr<MemoryGroupNode> node, bool transactions, bool xml);

	std::wstring getName() override;

	bool rename(const std::wstring& name) override;

	bool remove() override;

	Ref<IProviderGroup> createGroup(const std::wstring& groupName) override;

	Ref<IProviderInstance> createInstance(const std::wstring& instanceName, const Guid& instanceGuid) override;

	bool getChildGroups(RefArray<IProviderGroup>& outChildGroups) override;

	bool getChildInstances(RefArray<IProviderInstance>& outChildInstances) override;

private:
	std::shared_ptr<MemoryStore> m_store;
	std::shared_ptr<MemoryGroupNode> m_node;
	bool m_transactions;
	bool m_xml;
};

class MemoryInstance : public IProviderInstance
{
	KORVANE_RTTI_CLASS;

public:
	MemoryInstance(std::shared_ptr<MemoryStore> store, std::shared_ptr<MemoryInstanceNode> node, bool transactions, bool xml);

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

private:
	//! Changes waiting for commitTransaction when transactions are kept.
	struct Pending
	{
		std::optional<std::wstring> name;
		bool remove = false;
		std::optional<std::pair<std::wstring, std::vector<uint8_t>>> object;
		std::map<std::wstring, std::vector<uint8_t>> data;
	};

	std::shared_ptr<MemoryStore> m_store;
	std::shared_ptr<MemoryInstanceNode> m_node;
	bool m_transactions;
	bool m_xml;
	bool m_open = false;
	bool m_removed = false;
	Pending m_pending;

	//! Whether a change may be made now; counts the call.
	bool mayChange();

	void applyPending();
};

class MemoryBus : public IProviderBus
{
	KORVANE_RTTI_CLASS;

public:
	explicit MemoryBus(std::shared_ptr<MemoryStore> store);

	~MemoryBus() override;

	bool putEvent(ProviderEvent event, const Guid& eventId) override;

	bool getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote) override;

	void detach();

private:
	struct Pending
	{
		ProviderEvent event;
		Guid eventId;
		bool remote;
	};

	std::shared_ptr<MemoryStore> m_store;
	//! Guards the events waiting for this bus.
	std::mutex m_lock;
	std::deque<Pending> m_events;

	void deliver(const Pending& pending);
};

//! Reads a copy of some bytes.
class ByteReadStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	ByteReadStream(std::vector<uint8_t> bytes, std::shared_ptr<MemoryStore> store);

	void close() override;
	bool canRead() override { return m_open; }
	bool canWrite() override { return false; }
	bool canSeek() override { return m_open; }
	int32_t tell() override { return m_position; }
	int32_t available() override { return int32_t(m_bytes.size()) - m_position; }
	int32_t seek(SeekOriginType origin, int32_t offset) override;
	int32_t read(void* block, int32_t count) override;
	int32_t write(const void*, int32_t) override { return -1; }
	void flush() override {}

private:
	std::vector<uint8_t> m_bytes;
	std::shared_ptr<MemoryStore> m_store;
	int32_t m_position = 0;
	bool m_open = true;
};

//! Collects written bytes and hands them on when closed.
class ByteWriteStream : public IStream
{
	KORVANE_RTTI_CLASS;

public:
	ByteWriteStream(std::function<void(std::vector<uint8_t>&&)> onClose, std::shared_ptr<MemoryStore> store);

	void close() override;
	bool canRead() override { return false; }
	bool canWrite() override { return m_open; }
	bool canSeek() override { return false; }
	int32_t tell() override { return int32_t(m_bytes.size()); }
	int32_t available() override { return 0; }
	int32_t seek(SeekOriginType, int32_t) override { return -1; }
	int32_t read(void*, int32_t) override { return 0; }
	int32_t write(const void* block, int32_t count) override;
	void flush() override {}

private:
	std::function<void(std::vector<uint8_t>&&)> m_onClose;
	std::shared_ptr<MemoryStore> m_store;
	std::vector<uint8_t> m_bytes;
	bool m_open = true;
};

//! A small serializable object for the tests.
class Thing : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	int32_t number = 0;
	std::wstring text;
};

//! Derives from Thing, to test lookups by type.
class SpecialThing : public Thing
{
	KORVANE_RTTI_CLASS;
};

struct ReceivedEvent
{
	ProviderEvent event;
	Guid eventId;
	bool remote;

	bool operator==(const ReceivedEvent&) const = default;
};

//! Every event the database has pending, in order.
std::vector<ReceivedEvent> takeEvents(Database* database);

std::vector<uint8_t> readAll(IStream* stream);

//! Writes the bytes and closes the stream; false when any was refused.
bool writeAll(IStream* stream, const std::vector<uint8_t>& bytes);

//! Sets the instance's object to a Thing inside a checkout and commits.
bool storeThing(Instance* instance, int32_t number, const std::wstring& text);

/*! Databases over a memory store named after the running test; every database made here is
 * closed and every store dropped after the test.
 */
class MemoryDatabaseTest : public testing::Test
{
protected:
	void TearDown() override;

	//! A new store; `options` are appended to the connection string.
	Ref<Database> createDatabase(const std::wstring& options = L"");

	//! Another connection to the store.
	Ref<Database> openDatabase(const std::wstring& options = L"");

	std::wstring connectionString(const std::wstring& options) const;

	std::shared_ptr<MemoryStore> store() const;

	std::vector<Ref<Database>> m_databases;
};

}
