#include "Database/Local/LocalBus.h"

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/System/Mutex.h"
#include "Core/System/SharedMemoryWin32.h"
#include "Database/Local/EventLog.h"

namespace korvane::db
{
namespace
{

// One mutex for every folder database on the machine.
const Guid c_eventLogMutexGuid(std::wstring(L"{6DC29473-147F-4B3F-8DF5-BBC7EDF79111}"));

bool isStoredKind(ProviderEvent event)
{
	return event == PeInvalid || event == PeCommited || event == PeReverted || event == PeRenamed || event == PeRemoved;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.LocalBus", LocalBus, IProviderBus)

LocalBus::LocalBus(const std::wstring& eventFile)
{
	m_busGuid.create();
	m_mutex.reset(new Mutex(c_eventLogMutexGuid));
	m_mutexExisted = m_mutex->existed();

	m_mutex->wait();

	Ref<SharedMemoryWin32> sharedMemory = new SharedMemoryWin32();
	if (sharedMemory->create(core::toLower(eventFile), SharedMemorySize))
	{
		m_sharedMemory = sharedMemory;
		m_sharedMemory->resetAbandonedLocks();
	}

	Ref<EventLog> eventLog = m_mutexExisted ? readLog() : nullptr;
	if (!eventLog)
	{
		eventLog = new EventLog();
		log::debug << L"Event log created" << Endl;
	}
	eventLog->getPending()[m_busGuid].clear();

	if (!writeLog(eventLog))
		log::error << L"Unable to write back event log into shared memory" << Endl;

	m_mutex->release();
}

LocalBus::~LocalBus() = default;

bool LocalBus::putEvent(ProviderEvent event, const Guid& eventId)
{
	// A kind without a stored name would leave a log that cannot be read back.
	if (!m_sharedMemory || !isStoredKind(event))
		return false;

	lock();

	Ref<EventLog> eventLog = readLog();
	if (!eventLog)
		eventLog = new EventLog();

	EventLog::Pending& pending = eventLog->getPending();
	for (auto it = pending.begin(); it != pending.end();)
	{
		if (it->second.size() >= MaxPendingPerReader)
		{
			log::warning << L"Event log dropped reader " << it->first.format() << L"; it stopped taking events" << Endl;
			it = pending.erase(it);
			continue;
		}
		it->second.push_back({ m_busGuid, event, eventId });
		++it;
	}

	const bool result = writeLog(eventLog);
	unlock();
	return result;
}

bool LocalBus::getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote)
{
	if (m_events.empty())
	{
		if (!m_sharedMemory)
			return false;

		lock();
		Ref<EventLog> eventLog = readLog();
		if (!eventLog)
		{
			unlock();
			return false;
		}

		std::vector<EventLog::Entry>& entries = eventLog->getPending()[m_busGuid];
		for (const EventLog::Entry& entry : entries)
			m_events.push_back({ entry.event, entry.eventId, entry.sender != m_busGuid });
		entries.clear();

		writeLog(eventLog);
		unlock();
	}

	if (m_events.empty())
		return false;

	const Event& event = m_events.front();
	outEvent = event.event;
	outEventId = event.eventId;
	outRemote = event.remote;
	m_events.pop_front();
	return true;
}

void LocalBus::detach()
{
	if (!m_sharedMemory)
		return;

	lock();
	Ref<EventLog> eventLog = readLog();
	if (!eventLog)
		eventLog = new EventLog();
	eventLog->getPending().erase(m_busGuid);
	writeLog(eventLog);
	unlock();
}

void LocalBus::lock()
{
	m_mutex->wait();
	// Every stream on the block is opened and closed while this mutex is held, so counts found
	// now were left by a process killed in the middle of its turn.
	if (m_sharedMemory)
		m_sharedMemory->resetAbandonedLocks();
}

void LocalBus::unlock()
{
	m_mutex->release();
}

Ref<EventLog> LocalBus::readLog()
{
	if (!m_sharedMemory)
		return nullptr;
	Ref<IStream> stream = m_sharedMemory->read();
	if (!stream)
		return nullptr;
	Ref<ISerializable> object = BinarySerializer(stream).readObject();
	stream->close();
	return checkedCast<EventLog>(object);
}

bool LocalBus::writeLog(EventLog* eventLog)
{
	if (!m_sharedMemory)
		return false;

	// Serialized aside first: a log that does not fit must not replace the one in the block.
	Ref<DynamicMemoryStream> memoryStream = new DynamicMemoryStream();
	if (!BinarySerializer(memoryStream).writeObject(eventLog))
		return false;
	const std::vector<uint8_t>& bytes = memoryStream->getBuffer();
	if (bytes.size() > m_sharedMemory->getDataCapacity())
		return false;

	Ref<IStream> stream = m_sharedMemory->write();
	if (!stream)
		return false;
	const bool result = stream->write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
	stream->close();
	return result;
}

}
