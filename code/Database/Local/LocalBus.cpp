#include "Database/Local/LocalBus.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Core/Serialization/BinarySerializer.h"
#include "Core/System/Mutex.h"
#include "Core/System/SharedMemoryNames.h"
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

// Begins every event appended behind the log.
const uint8_t PutRecordMark = 0xe5;

const char* const c_presencePrefix = "korvane-reader-";

// The lock file of a reader, named after its GUID; every process finds it by that name.
std::string presencePathOf(const Guid& reader)
{
	std::string name = detail::lockFolder() + "/" + c_presencePrefix;
	for (int32_t i = 0; i < Guid::Size; ++i)
		name += detail::hexOf(reader.getData()[i]).substr(14);
	return name + ".lock";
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

	// A block made new had no users: the lock files of readers whose processes died with it
	// (and which nobody dropped since) are left over.
	if (m_sharedMemory && m_sharedMemory->wasCreated())
		detail::removeUnheldLockFiles(c_presencePrefix);

	// Taken before the bus is listed, under the mutex, so nobody can find it listed without it.
	m_presencePath = presencePathOf(m_busGuid);
	m_presence = detail::holdLockFile(m_presencePath);
	if (m_presence < 0)
		log::warning << L"Event log reader " << m_busGuid.format() << L" holds no lock file; other connections will take it for gone" << Endl;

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

LocalBus::~LocalBus()
{
	releasePresence();
}

bool LocalBus::putEvent(ProviderEvent event, const Guid& eventId)
{
	// A kind without a stored name would leave a log that cannot be read back.
	if (!m_sharedMemory || !isStoredKind(event))
		return false;

	lock();
	if (appendEvent(event, eventId))
	{
		unlock();
		return true;
	}

	// No log to append to, or no room behind it: the whole log is written anew.
	Ref<EventLog> eventLog = readLog();
	if (!eventLog)
		eventLog = new EventLog();
	dropGoneReaders(eventLog);
	deliver(eventLog, m_busGuid, event, eventId);

	const bool result = writeLog(eventLog);
	unlock();
	return result;
}

bool LocalBus::appendEvent(ProviderEvent event, const Guid& eventId)
{
	if (!m_sharedMemory)
		return false;
	Ref<IStream> reading = m_sharedMemory->read();
	if (!reading)
		return false;
	const int32_t size = reading->available();
	reading->close();
	if (size <= 0 || uint32_t(size) + PutRecordSize > m_sharedMemory->getDataCapacity())
		return false;

	uint8_t record[PutRecordSize];
	record[0] = PutRecordMark;
	std::memcpy(record + 1, m_busGuid.getData(), Guid::Size);
	const int32_t kind = int32_t(event);
	for (int32_t i = 0; i < 4; ++i)
		record[1 + Guid::Size + i] = uint8_t(uint32_t(kind) >> (8 * i));
	std::memcpy(record + 1 + Guid::Size + 4, eventId.getData(), Guid::Size);

	// The write stream starts the block's content anew: it keeps the log's bytes and ends after the record.
	Ref<IStream> stream = m_sharedMemory->write();
	if (!stream)
		return false;
	const bool result = stream->seek(IStream::SeekSet, size) == size && stream->write(record, PutRecordSize) == int32_t(PutRecordSize);
	if (!result)
		stream->seek(IStream::SeekSet, size);
	stream->close();
	return result;
}

void LocalBus::deliver(EventLog* eventLog, const Guid& sender, ProviderEvent event, const Guid& eventId)
{
	EventLog::Pending& pending = eventLog->getPending();
	for (auto it = pending.begin(); it != pending.end();)
	{
		if (it->second.size() >= MaxPendingPerReader)
		{
			log::warning << L"Event log dropped reader " << it->first.format() << L"; it stopped taking events" << Endl;
			it = pending.erase(it);
			continue;
		}
		it->second.push_back({ sender, event, eventId });
		++it;
	}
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

		dropGoneReaders(eventLog);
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
	releasePresence();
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
	{
		repairLocks();
		return nullptr;
	}
	Ref<EventLog> eventLog = checkedCast<EventLog>(BinarySerializer(stream).readObject());

	// The events appended behind the log; reading stops at a record that is not whole.
	std::vector<uint8_t> appended(size_t(std::max(stream->available(), 0)));
	if (eventLog && !appended.empty() && stream->read(appended.data(), int32_t(appended.size())) == int32_t(appended.size()))
	{
		dropGoneReaders(eventLog);
		for (size_t at = 0; at + PutRecordSize <= appended.size() && appended[at] == PutRecordMark; at += PutRecordSize)
		{
			uint32_t kind = 0;
			for (int32_t i = 0; i < 4; ++i)
				kind |= uint32_t(appended[at + 1 + Guid::Size + size_t(i)]) << (8 * i);
			const ProviderEvent event = ProviderEvent(int32_t(kind));
			if (!isStoredKind(event))
				break;
			deliver(eventLog, Guid(&appended[at + 1]), event, Guid(&appended[at + 1 + Guid::Size + 4]));
		}
	}
	stream->close();
	return eventLog;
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
	{
		repairLocks();
		stream = m_sharedMemory->write();
		if (!stream)
			return false;
	}
	const bool result = stream->write(bytes.data(), int32_t(bytes.size())) == int32_t(bytes.size());
	stream->close();
	return result;
}

void LocalBus::repairLocks()
{
	// Every stream on the block is opened only under the mutex, which this bus holds now: words
	// that stay set are damage, whoever left them. The log is rebuilt from nothing.
	log::warning << L"Event log damaged; its reader and writer words stayed set, the log is rebuilt" << Endl;
	m_sharedMemory->resetAbandonedLocks();
}

void LocalBus::dropGoneReaders(EventLog* eventLog)
{
	// A reader whose process is gone takes nothing again; its backlog would only be carried
	// along by every later cycle. Readers with nothing pending cost nothing and are left alone.
	EventLog::Pending& pending = eventLog->getPending();
	for (auto it = pending.begin(); it != pending.end();)
	{
		if (it->first == m_busGuid || it->second.empty() || detail::isLockHeld(presencePathOf(it->first)))
		{
			++it;
			continue;
		}
		log::debug << L"Event log dropped reader " << it->first.format() << L"; its process is gone" << Endl;
		it = pending.erase(it);
	}
}

void LocalBus::releasePresence()
{
	detail::releaseLockedFile(m_presence, m_presencePath);
	m_presence = -1;
}

}
