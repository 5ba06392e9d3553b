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
 * A connection that stops taking events (a killed process) is dropped from the log once
 * MaxPendingPerReader events wait for it, so it cannot fill the block; should it come back it
 * registers again and misses what was dropped. An event that cannot be stored whole is not
 * stored, and putEvent then answers false.
 */
class LocalBus : public IProviderBus
{
	KORVANE_RTTI_CLASS;

public:
	static constexpr uint32_t SharedMemorySize = 4 * 1024 * 1024;
	static constexpr uint32_t MaxPendingPerReader = 256;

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
	std::unique_ptr<Mutex> m_mutex;
	bool m_mutexExisted = false;
	Ref<SharedMemoryWin32> m_sharedMemory;
	std::deque<Event> m_events;

	void lock();

	void unlock();

	Ref<EventLog> readLog();

	bool writeLog(EventLog* eventLog);
};

}
