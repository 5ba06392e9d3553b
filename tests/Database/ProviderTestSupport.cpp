/*
 * Keeps databases in memory as trees of group and instance nodes, in stores found by name, and
 * serves them through the provider interfaces. A connection attaches to a store and hands out
 * small wrappers that point at its nodes, so the contents outlive both. With transactions on, new
 * names, objects, data and removals wait in the wrapper until commitTransaction; otherwise they
 * reach the node directly. Written bytes get to either place only when their stream is closed. The
 * store's lock guards the tree, and each bus has a second lock for its queue, taken after the
 * store's when an event is put.
 */
#include <algorithm>
#include <cstring>
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/Serialization/Member.h"
#include "Database/Provider/ProviderEvent.h"
#include "ProviderTestSupport.h"
#include "Xml/XmlDeserializer.h"
#include "Xml/XmlSerializer.h"

namespace korvane::db::test
{

// Only classes made from a type name have a factory: the database, named in the connection string,
// and the two things, made anew when an object is read. The others need constructor arguments and
// are built by the code below.
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.db.MemoryDatabase", 0, MemoryDatabase, IProviderDatabase)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.db.MemoryGroup", MemoryGroup, IProviderGroup)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.db.MemoryInstance", MemoryInstance, IProviderInstance)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.db.MemoryBus", MemoryBus, IProviderBus)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.db.ByteReadStream", ByteReadStream, IStream)
KORVANE_IMPLEMENT_RTTI_CLASS(L"test.db.ByteWriteStream", ByteWriteStream, IStream)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.db.Thing", 0, Thing, ISerializable)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.db.SpecialThing", 0, SpecialThing, Thing)

namespace
{

// Guards the stores by name.
std::mutex s_storesLock;
// A store stays here until reset, or until create puts another under its name. Connections hold
// their own shared pointer and keep their store even then.
std::map<std::wstring, std::shared_ptr<MemoryStore>> s_stores;

// The fault is checked first, so it applies to binary and XML alike. XML has separate classes for
// reading and writing, while BinarySerializer does both.
const TypeInfo* serializerType(bool xml, bool reading, const MemoryFaults& faults)
{
	if (faults.unknownSerializer)
		return &IStream::getClassTypeInfo();
	if (!xml)
		return &BinarySerializer::getClassTypeInfo();
	return reading ? &xml::XmlDeserializer::getClassTypeInfo() : &xml::XmlSerializer::getClassTypeInfo();
}

// Compares addresses, not names, so a sibling of the same name stays. The caller holds the store's
// lock and its own reference to the node, as the tree's reference goes here.
template <typename T>
void eraseNode(std::vector<std::shared_ptr<T>>& nodes, const T* node)
{
	nodes.erase(std::remove_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n.get() == node; }), nodes.end());
}

}

std::shared_ptr<MemoryStore> MemoryStore::create(const std::wstring& name)
{
	auto store = std::make_shared<MemoryStore>();
	store->root = std::make_shared<MemoryGroupNode>();
	store->root->name = L"#Memory";
	std::scoped_lock lock(s_storesLock);
	// An existing store of this name is replaced, not emptied: connections attached to it go on
	// with the old contents, and later opens find the new ones.
	s_stores[name] = store;
	return store;
}

std::shared_ptr<MemoryStore> MemoryStore::find(const std::wstring& name)
{
	std::scoped_lock lock(s_storesLock);
	auto it = s_stores.find(name);
	return it != s_stores.end() ? it->second : nullptr;
}

void MemoryStore::reset()
{
	std::scoped_lock lock(s_storesLock);
	s_stores.clear();
}

// Every name but the last picks a group and the last picks an instance: a/b goes from the root to
// group a and looks for b among its instances. The root's own name is not part of the path, so a
// lone name is looked up in the root itself.
std::shared_ptr<MemoryInstanceNode> MemoryStore::findInstance(const std::wstring& path)
{
	std::scoped_lock guard(lock);
	std::vector<std::wstring> names;
	split(path, L"/", names);
	if (names.empty())
		return nullptr;
	MemoryGroupNode* group = root.get();
	for (size_t i = 0; i + 1 < names.size() && group; ++i)
	{
		MemoryGroupNode* next = nullptr;
		// The search does not stop at a match, so of several groups with one name the last is
		// taken. Without a match next stays null, which ends the walk.
		for (const auto& child : group->groups)
		{
			if (child->name == names[i])
				next = child.get();
		}
		group = next;
	}
	if (!group)
		return nullptr;
	for (const auto& instance : group->instances)
	{
		if (instance->name == names.back())
			return instance;
	}
	return nullptr;
}

// MemoryDatabase

bool MemoryDatabase::create(const ConnectionString& connectionString)
{
	if (!connectionString.have(L"store"))
		return false;
	return attach(connectionString, MemoryStore::create(connectionString.get(L"store")));
}

bool MemoryDatabase::open(const ConnectionString& connectionString)
{
	std::shared_ptr<MemoryStore> store = MemoryStore::find(connectionString.get(L"store"));
	if (!store || store->faults.open)
		return false;
	return attach(connectionString, store);
}

bool MemoryDatabase::attach(const ConnectionString& connectionString, std::shared_ptr<MemoryStore> store)
{
	m_store = store;
	m_transactions = ConnectionString::parseBoolean(connectionString.get(L"transactions"));
	m_xml = ConnectionString::parseBoolean(connectionString.get(L"xml"));
	// A missing bus key means yes, while the two keys above are parsed even when absent. The bus
	// enters itself in the store's list when constructed.
	if (!connectionString.have(L"bus") || ConnectionString::parseBoolean(connectionString.get(L"bus")))
		m_bus = new MemoryBus(store);
	return true;
}

void MemoryDatabase::close()
{
	if (m_bus)
	{
		// Someone else may still hold the bus, so it leaves the store's list now and not only when
		// its last reference goes.
		m_bus->detach();
		m_bus = nullptr;
	}
	// A repeated close finds no store and is not counted again.
	if (m_store)
	{
		std::scoped_lock lock(m_store->lock);
		++m_store->closes;
	}
	m_store = nullptr;
}

Ref<IProviderBus> MemoryDatabase::getBus()
{
	return m_bus;
}

Ref<IProviderGroup> MemoryDatabase::getRootGroup()
{
	if (!m_store || m_store->faults.nullRootGroup)
		return nullptr;
	// Each call makes a new wrapper on the same node: two root groups are different objects but
	// see the same children.
	return new MemoryGroup(m_store, m_store->root, m_transactions, m_xml);
}

// MemoryGroup

MemoryGroup::MemoryGroup(std::shared_ptr<MemoryStore> store, std::shared_ptr<MemoryGroupNode> node, bool transactions, bool xml)
:	m_store(std::move(store))
,	m_node(std::move(node))
,	m_transactions(transactions)
,	m_xml(xml)
{
}

std::wstring MemoryGroup::getName()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	return m_node->name;
}

bool MemoryGroup::rename(const std::wstring& name)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	if (m_store->faults.renameGroup)
		return false;
	m_node->name = name;
	return true;
}

// The root has no parent and cannot be removed, nor can a group be removed twice, since its parent
// link is cleared. Children hold their parent weakly, as strong links both ways would keep the
// nodes alive for ever.
bool MemoryGroup::remove()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	std::shared_ptr<MemoryGroupNode> parent = m_node->parent.lock();
	if (m_store->faults.removeGroup || !parent)
		return false;
	eraseNode(parent->groups, m_node.get());
	m_node->parent.reset();
	return true;
}

Ref<IProviderGroup> MemoryGroup::createGroup(const std::wstring& groupName)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	if (m_store->faults.createGroup)
		return nullptr;
	auto node = std::make_shared<MemoryGroupNode>();
	node->name = groupName;
	node->parent = m_node;
	m_node->groups.push_back(node);
	return new MemoryGroup(m_store, node, m_transactions, m_xml);
}

Ref<IProviderInstance> MemoryGroup::createInstance(const std::wstring& instanceName, const Guid& instanceGuid)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	if (m_store->faults.createInstance)
		return nullptr;
	auto node = std::make_shared<MemoryInstanceNode>();
	node->name = instanceName;
	node->guid = instanceGuid;
	node->parent = m_node;
	m_node->instances.push_back(node);
	return new MemoryInstance(m_store, node, m_transactions, m_xml);
}

bool MemoryGroup::getChildGroups(RefArray<IProviderGroup>& outChildGroups)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	for (const auto& node : m_node->groups)
		outChildGroups.push_back(new MemoryGroup(m_store, node, m_transactions, m_xml));
	// The null follows the real children, so a caller has those in its array as well.
	if (m_store->faults.nullChildGroup)
		outChildGroups.push_back(nullptr);
	return true;
}

bool MemoryGroup::getChildInstances(RefArray<IProviderInstance>& outChildInstances)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	for (const auto& node : m_node->instances)
		outChildInstances.push_back(new MemoryInstance(m_store, node, m_transactions, m_xml));
	return true;
}

// MemoryInstance

MemoryInstance::MemoryInstance(std::shared_ptr<MemoryStore> store, std::shared_ptr<MemoryInstanceNode> node, bool transactions, bool xml)
:	m_store(std::move(store))
,	m_node(std::move(node))
,	m_transactions(transactions)
,	m_xml(xml)
{
}

std::wstring MemoryInstance::getPrimaryTypeName()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	return m_node->primaryTypeName;
}

// Without transactions this succeeds and changes nothing. With them, a second opening is refused
// until the first is closed, and each one starts with no pending changes.
bool MemoryInstance::openTransaction()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	if (m_store->faults.openTransaction || m_removed)
		return false;
	if (!m_transactions)
		return true;
	if (m_open)
		return false;
	m_open = true;
	m_pending = Pending();
	return true;
}

// Applies the pending changes but leaves the transaction open, so closeTransaction must still
// follow. After a failure the changes stay pending, for a later commit to apply or a close to
// drop.
bool MemoryInstance::commitTransaction()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	if (m_store->faults.commitTransaction)
		return false;
	if (m_store->faults.commitTransactionOf.isValid() && m_store->faults.commitTransactionOf == m_node->guid)
		return false;
	if (!m_transactions)
		return true;
	if (!m_open)
		return false;
	applyPending();
	return true;
}

bool MemoryInstance::closeTransaction()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	if (m_store->faults.closeTransaction)
		return false;
	if (!m_transactions)
		return true;
	if (!m_open)
		return false;
	// After a successful commit there is nothing left to drop here, because applyPending has
	// emptied the changes.
	m_open = false;
	m_pending = Pending();
	return true;
}

std::wstring MemoryInstance::getName()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	return m_node->name;
}

bool MemoryInstance::setName(const std::wstring& name)
{
	std::scoped_lock lock(m_store->lock);
	if (!mayChange() || m_store->faults.setName)
		return false;
	// While the new name is pending, getName still gives the old one.
	if (m_transactions)
		m_pending.name = name;
	else
		m_node->name = name;
	return true;
}

Guid MemoryInstance::getGuid()
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	return m_node->guid;
}

bool MemoryInstance::setGuid(const Guid& guid)
{
	std::scoped_lock lock(m_store->lock);
	if (!mayChange())
		return false;
	m_node->guid = guid;
	return true;
}

bool MemoryInstance::remove()
{
	std::scoped_lock lock(m_store->lock);
	if (!mayChange() || m_store->faults.removeInstance)
		return false;
	if (m_store->faults.removeInstanceOf.isValid() && m_store->faults.removeInstanceOf == m_node->guid)
		return false;
	// Both modes share one path: the mark waits for commitTransaction or is applied at once.
	m_pending.remove = true;
	if (!m_transactions)
		applyPending();
	return true;
}

Ref<IStream> MemoryInstance::readObject(const TypeInfo*& outSerializerType)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	// Reads what the node holds, so an object written in a transaction that is not yet committed
	// is not seen.
	if (m_removed || m_store->faults.readObject || !m_node->object)
		return nullptr;
	outSerializerType = serializerType(m_xml, true, m_store->faults);
	return new ByteReadStream(*m_node->object, m_store);
}

// Nothing is stored until the stream is closed; dropping it unclosed leaves the old object in
// place. Type name and bytes are set together, so they match.
Ref<IStream> MemoryInstance::writeObject(const std::wstring& primaryTypeName, const TypeInfo*& outSerializerType)
{
	std::scoped_lock lock(m_store->lock);
	if (!mayChange() || m_store->faults.writeObject)
		return nullptr;
	outSerializerType = serializerType(m_xml, false, m_store->faults);
	// The reference keeps this wrapper alive for the callback, even if the caller lets it go
	// first. The callback takes the lock itself because it runs after this method has returned.
	Ref<MemoryInstance> self(this);
	return new ByteWriteStream([self, primaryTypeName](std::vector<uint8_t>&& bytes) {
		std::scoped_lock lock(self->m_store->lock);
		if (self->m_transactions)
			self->m_pending.object.emplace(primaryTypeName, std::move(bytes));
		else
		{
			self->m_node->primaryTypeName = primaryTypeName;
			self->m_node->object = std::move(bytes);
		}
	}, m_store);
}

uint32_t MemoryInstance::getDataNames(std::vector<std::wstring>& outDataNames)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	for (const auto& entry : m_node->data)
		outDataNames.push_back(entry.first);
	return uint32_t(outDataNames.size());
}

Ref<IStream> MemoryInstance::readData(const std::wstring& dataName)
{
	std::scoped_lock lock(m_store->lock);
	++m_store->calls;
	auto it = m_node->data.find(dataName);
	if (m_removed || it == m_node->data.end())
		return nullptr;
	return new ByteReadStream(it->second, m_store);
}

Ref<IStream> MemoryInstance::writeData(const std::wstring& dataName)
{
	std::scoped_lock lock(m_store->lock);
	if (!mayChange())
		return nullptr;
	Ref<MemoryInstance> self(this);
	// If two streams of one name are closed before a commit, the bytes of the one closed last are
	// kept.
	return new ByteWriteStream([self, dataName](std::vector<uint8_t>&& bytes) {
		std::scoped_lock lock(self->m_store->lock);
		if (self->m_transactions)
			self->m_pending.data[dataName] = std::move(bytes);
		else
			self->m_node->data[dataName] = std::move(bytes);
	}, m_store);
}

// The caller holds the store's lock. A refused change is counted as a call too.
bool MemoryInstance::mayChange()
{
	++m_store->calls;
	return !m_removed && (!m_transactions || m_open);
}

// The caller holds the store's lock. Data is merged by name: with x and y stored and y pending, x
// stays and y is replaced. Removal comes last and takes the node out of the tree, while m_node
// keeps it alive for this wrapper.
void MemoryInstance::applyPending()
{
	if (m_pending.name)
		m_node->name = *m_pending.name;
	if (m_pending.object)
	{
		m_node->primaryTypeName = m_pending.object->first;
		m_node->object = std::move(m_pending.object->second);
	}
	for (auto& entry : m_pending.data)
		m_node->data[entry.first] = std::move(entry.second);
	if (m_pending.remove)
	{
		if (std::shared_ptr<MemoryGroupNode> parent = m_node->parent.lock())
			eraseNode(parent->instances, m_node.get());
		m_node->parent.reset();
		m_removed = true;
	}
	// Without this, a second commit would apply contents that have been moved out.
	m_pending = Pending();
}

// MemoryBus

MemoryBus::MemoryBus(std::shared_ptr<MemoryStore> store)
:	m_store(std::move(store))
{
	std::scoped_lock lock(m_store->lock);
	// The list holds plain pointers, so detach must take this bus out before it is destroyed.
	m_store->buses.push_back(this);
}

MemoryBus::~MemoryBus()
{
	detach();
}

void MemoryBus::detach()
{
	// The destructor calls this again after close has done so; the null store ends the second call
	// here.
	if (!m_store)
		return;
	std::scoped_lock lock(m_store->lock);
	m_store->buses.erase(std::remove(m_store->buses.begin(), m_store->buses.end(), this), m_store->buses.end());
	m_store = nullptr;
}

// Each bus on the store gets the event, the sender's included. With buses A and B, an event put by
// A reaches A with remote false and B with remote true.
bool MemoryBus::putEvent(ProviderEvent event, const Guid& eventId)
{
	if (!m_store)
		return false;
	std::scoped_lock lock(m_store->lock);
	for (MemoryBus* bus : m_store->buses)
		bus->deliver(Pending{ event, eventId, bus != this });
	return true;
}

// Takes the oldest event and leaves the outputs untouched when none waits. Events queued before
// detach can still be fetched.
bool MemoryBus::getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote)
{
	std::scoped_lock lock(m_lock);
	if (m_events.empty())
		return false;
	outEvent = m_events.front().event;
	outEventId = m_events.front().eventId;
	outRemote = m_events.front().remote;
	m_events.pop_front();
	return true;
}

void MemoryBus::deliver(const Pending& pending)
{
	std::scoped_lock lock(m_lock);
	m_events.push_back(pending);
}

// Streams

ByteReadStream::ByteReadStream(std::vector<uint8_t> bytes, std::shared_ptr<MemoryStore> store)
:	m_bytes(std::move(bytes))
,	m_store(std::move(store))
{
}

void ByteReadStream::close()
{
	if (m_open)
	{
		m_open = false;
		++m_store->streamsClosed;
	}
}

int32_t ByteReadStream::seek(SeekOriginType origin, int32_t offset)
{
	const int32_t base = origin == SeekSet ? 0 : origin == SeekEnd ? int32_t(m_bytes.size()) : m_position;
	const int32_t position = base + offset;
	// The end itself is a valid position: with 10 bytes, 10 is accepted and 11 gives -1. A refused
	// seek does not move the position.
	if (position < 0 || position > int32_t(m_bytes.size()))
		return -1;
	m_position = position;
	return m_position;
}

int32_t ByteReadStream::read(void* block, int32_t count)
{
	if (!m_open || count < 0)
		return -1;
	// With 10 bytes, reads of 4 give 4, 4, 2 and then 0.
	const int32_t n = std::min(count, available());
	if (n > 0)
		std::memcpy(block, m_bytes.data() + m_position, size_t(n));
	m_position += n;
	return n;
}

ByteWriteStream::ByteWriteStream(std::function<void(std::vector<uint8_t>&&)> onClose, std::shared_ptr<MemoryStore> store)
:	m_onClose(std::move(onClose))
,	m_store(std::move(store))
{
}

void ByteWriteStream::close()
{
	if (!m_open)
		return;
	// Marked closed before the callback runs, so the bytes are handed on once. Dropping the
	// callback afterwards releases the instance it refers to.
	m_open = false;
	++m_store->streamsClosed;
	m_onClose(std::move(m_bytes));
	m_onClose = nullptr;
}

int32_t ByteWriteStream::write(const void* block, int32_t count)
{
	if (!m_open || count < 0 || m_store->faults.failWrites)
		return -1;
	const uint8_t* bytes = static_cast<const uint8_t*>(block);
	m_bytes.insert(m_bytes.end(), bytes, bytes + count);
	return count;
}

// Thing

bool Thing::serialize(ISerializer& serializer)
{
	// Reading and writing share this order, and text is not tried once number has failed.
	return serializer >> Member<int32_t>(L"number", number)
		&& serializer >> Member<std::wstring>(L"text", text);
}

// Test helpers

std::vector<ReceivedEvent> takeEvents(Database* database)
{
	std::vector<ReceivedEvent> events;
	ReceivedEvent event{ PeInvalid, Guid(), false };
	while (database->getEvent(event.event, event.eventId, event.remote))
		events.push_back(event);
	return events;
}

std::vector<uint8_t> readAll(IStream* stream)
{
	std::vector<uint8_t> bytes;
	uint8_t block[1000];
	for (;;)
	{
		// 70000 bytes take 70 full blocks and one more read that returns 0. An error ends the loop
		// as well, so a caller sees it only as missing bytes.
		const int32_t n = stream->read(block, int32_t(sizeof(block)));
		if (n <= 0)
			break;
		bytes.insert(bytes.end(), block, block + n);
	}
	return bytes;
}

bool writeAll(IStream* stream, const std::vector<uint8_t>& bytes)
{
	const int32_t written = bytes.empty() ? 0 : stream->write(bytes.data(), int32_t(bytes.size()));
	// Closing is what hands the bytes on, so it happens for an empty vector too, which is then
	// stored as empty data.
	stream->close();
	return written == int32_t(bytes.size());
}

bool storeThing(Instance* instance, int32_t number, const std::wstring& text)
{
	Ref<Thing> thing = new Thing();
	thing->number = number;
	thing->text = text;
	return instance->checkout() && instance->setObject(thing) && instance->commit();
}

void MemoryDatabaseTest::TearDown()
{
	for (Database* database : m_databases)
		database->close();
	m_databases.clear();
	MemoryStore::reset();
}

Ref<Database> MemoryDatabaseTest::createDatabase(const std::wstring& options)
{
	Ref<Database> database = new Database();
	// EXPECT is used because ASSERT can only return from a void function; a database that failed
	// is therefore returned as well, and the test is marked as failed.
	EXPECT_TRUE(database->create(ConnectionString(connectionString(options))));
	m_databases.push_back(database);
	return database;
}

Ref<Database> MemoryDatabaseTest::openDatabase(const std::wstring& options)
{
	Ref<Database> database = new Database();
	EXPECT_TRUE(database->open(ConnectionString(connectionString(options))));
	m_databases.push_back(database);
	return database;
}

// Needs a running test, whose name it takes. Test T of suite S with the option xml=1 gives
// provider=test.db.MemoryDatabase;store=S.T;xml=1.
std::wstring MemoryDatabaseTest::connectionString(const std::wstring& options) const
{
	const auto* info = testing::UnitTest::GetInstance()->current_test_info();
	std::wstring name = core::narrowToWide(std::string(info->test_suite_name()) + "." + info->name());
	// The store name must not hold a separator of the connection string.
	for (wchar_t& c : name)
	{
		if (c == L';' || c == L',' || c == L'=')
			c = L'_';
	}
	return L"provider=test.db.MemoryDatabase;store=" + name + (options.empty() ? L"" : L";" + options);
}

std::shared_ptr<MemoryStore> MemoryDatabaseTest::store() const
{
	// The options do not enter the store's name, so empty ones lead to the same store; before the
	// first create the result is null.
	const ConnectionString cs(connectionString(L""));
	return MemoryStore::find(cs.get(L"store"));
}

}
