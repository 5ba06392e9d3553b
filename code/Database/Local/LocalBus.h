#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include "Core/Guid.h"
#include "Core/Ref.h"
#include "Database/Provider/IProviderBus.h"

namespace korvane
{

class Mutex;
class SharedMemoryWin32;

}

namespace korvane::db
{

class EventLog;

/*! The change-event bus of one folder-database connection. Events travel through an event log
 * in a 4 MiB shared-memory block named after the folder, which lists for every connection on
 * the machine the events it has not taken yet; one machine-wide named mutex guards each
 * read-change-write of the log.
 *
 * Each bus holds a lock file of its own for as long as it lives, so that a connection whose
 * process is gone is seen and dropped from the log with its backlog. A connection that stops
 * taking events while alive is dropped once MaxPendingPerReader events wait for it, so it cannot
 * fill the block; should it come back it registers again and misses what was dropped. An event
 * that cannot be stored whole is not stored, and putEvent then answers false.
 *
 * Putting an event does not rewrite the log: the event is appended behind it as one record
 * (PutRecordSize bytes), and whoever next reads the log under the mutex (a poll, a new reader,
 * one that leaves) hands the appended events to the readers and writes the log back without
 * them. Only when the block has no room left behind the log is the whole log rewritten.
 *
 * The block's own reader and writer words are only ever waited on for a while: words that stay
 * set while the mutex is held are damage, which is repaired and the log rebuilt.
 */
class LocalBus : public IProviderBus
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t SharedMemorySize = 4 * 1024 * 1024;
	static constexpr uint32_t MaxPendingPerReader = 256;
	//! An appended event: a mark byte, the sender's GUID, the kind (32 bits) and the instance's GUID.
	static constexpr uint32_t PutRecordSize = 1 + 16 + 4 + 16;

	//! Registers the bus as a reader of the log named by the event file's path (any letter case).
	explicit LocalBus(const std::wstring& eventFile);

	~LocalBus() override;

	bool putEvent(ProviderEvent event, const Guid& eventId) override;

	bool getEvent(ProviderEvent& outEvent, Guid& outEventId, bool& outRemote) override;

	//! Leaves the log as a reader.
	void detach();

	const Guid& getBusGuid() const { return m_busGuid; }

private:
	struct Event
	{
		ProviderEvent event;
		Guid eventId;
		bool remote;
	};

	Guid m_busGuid;
	//! Machine-wide; guards the log in the shared block for every connection.
	std::unique_ptr<Mutex> m_mutex;
	bool m_mutexExisted = false;
	Ref<SharedMemoryWin32> m_sharedMemory;
	std::deque<Event> m_events;
	//! The lock file that tells others this reader lives, and its descriptor (-1 when none).
	std::string m_presencePath;
	int m_presence = -1;

	void lock();

	void unlock();

	//! The log with the events appended behind it handed to its readers.
	Ref<EventLog> readLog();

	//! Appends the event behind the log; false when there is no log or no room for it.
	bool appendEvent(ProviderEvent event, const Guid& eventId);

	//! Gives the event to every reader of the log, dropping readers that stopped taking them.
	void deliver(EventLog* eventLog, const Guid& sender, ProviderEvent event, const Guid& eventId);

	bool writeLog(EventLog* eventLog);

	//! Clears the block's reader and writer words that stayed set while the mutex was held.
	void repairLocks();

	//! Drops every other reader with pending events whose process no longer holds its lock file.
	void dropGoneReaders(EventLog* eventLog);

	void releasePresence();
};

}
