#include "Core/System/StoreHold.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Core/Log/Log.h"
#include "Core/System/FileLock.h"

namespace korvane
{
namespace
{

// The longest pause between two looks at a lock another run holds.
constexpr std::chrono::milliseconds LongestPause{ 50 };

}

/*! Shared with the stores handed over, which the writer may still write once the run let go (they
 * then write without the lock), and with the thread that takes the lock for an end.
 */
struct StoreHold::Shared
{
	Shared(const std::string& lockPath, std::wstring whatFiles, std::chrono::seconds wait)
		: lock(lockPath)
		, what(std::move(whatFiles))
		, otherRunWait(wait)
	{
	}

	// Guards everything below; never held while another run is waited for or a file is written.
	std::mutex guard;
	// Wakes the waits for another run once the run lets go.
	std::condition_variable letGo;
	FileLock lock;
	const std::wstring what;
	const std::chrono::seconds otherRunWait;
	// The newest store handed over of each file not yet written: the lock is held while there is one.
	std::map<std::string, uint64_t> pending;
	uint64_t handedOver = 0;
	bool reading = false;
	bool ending = false;
	bool released = false;
	// Takes the lock for an end decided while another run held it.
	std::thread endTaker;

	//! Lets go of the lock once nothing keeps it held (guard held).
	void letGoWhenDone()
	{
		if (!released && !reading && !ending && pending.empty())
			lock.release();
	}

	/*! Takes the lock, waiting for another run that holds it until the deadline: false only when
	 * another run still holds it then; true once held, when no lock file can be made, or once the
	 * run let go.
	 */
	bool take(Clock::time_point deadline)
	{
		// The lock has no time-out of its own: it is asked for again after a pause that grows.
		std::chrono::milliseconds pause(1);
		std::unique_lock<std::mutex> held(guard);
		for (;;)
		{
			if (released || lock.tryTake() || !lock.heldElsewhere())
				return true;
			const Clock::time_point now = Clock::now();
			if (now >= deadline)
				return false;
			letGo.wait_for(held, std::min<Clock::duration>(pause, deadline - now));
			pause = std::min(pause * 2, LongestPause);
		}
	}

	//! The writer's write of one store: after another run that holds the lock, letting go once the newest store of every file is written.
	static StoreWriter::Write writeFor(const std::shared_ptr<Shared>& shared, const std::string& file, uint64_t generation, StoreWriter::Write write)
	{
		return [shared, file, generation, write](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
			if (!shared->take(Clock::now()))
			{
				log::info << shared->what << L" are held by another run of the game; storing them waits for it" << Endl;
				if (!shared->take(Clock::now() + shared->otherRunWait))
					log::warning << shared->what << L" are still held by another run of the game; stored all the same" << Endl;
			}
			const bool stored = write ? write(path, temporaryPath, bytes, outReason) : StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
			if (stored)
			{
				std::lock_guard<std::mutex> held(shared->guard);
				const auto newest = shared->pending.find(file);
				if (newest != shared->pending.end() && newest->second <= generation)
					shared->pending.erase(newest);
				shared->letGoWhenDone();
			}
			return stored;
		};
	}
};

StoreHold::StoreHold(const std::string& lockPath, std::wstring what, std::chrono::seconds otherRunWait)
	: m_shared(std::make_shared<Shared>(lockPath, std::move(what), otherRunWait))
{
}

StoreHold::~StoreHold()
{
	release();
}

bool StoreHold::holdForReading(Clock::time_point deadline)
{
	{
		std::lock_guard<std::mutex> held(m_shared->guard);
		m_shared->reading = true;
	}
	return m_shared->take(deadline);
}

void StoreHold::readingDone()
{
	std::lock_guard<std::mutex> held(m_shared->guard);
	m_shared->reading = false;
	m_shared->letGoWhenDone();
}

StoreWriter::Write StoreHold::guard(const std::string& path, StoreWriter::Write write)
{
	uint64_t generation = 0;
	{
		// Counted before the hand-over: a write of an older store ending meanwhile keeps the lock for this one.
		std::lock_guard<std::mutex> held(m_shared->guard);
		generation = ++m_shared->handedOver;
		m_shared->pending[path] = generation;
		if (!m_shared->released)
			m_shared->lock.tryTake();
	}
	return Shared::writeFor(m_shared, path, generation, std::move(write));
}

void StoreHold::holdForEnd()
{
	{
		std::lock_guard<std::mutex> held(m_shared->guard);
		m_shared->ending = true;
		if (m_shared->released || m_shared->lock.tryTake() || !m_shared->lock.heldElsewhere() || m_shared->endTaker.joinable())
			return;
		// Another run holds it (a start's reads, its stores): the end takes it the moment that run lets
		// go, before any store of this run's end is written, and without holding up the caller's frame.
		try
		{
			std::shared_ptr<Shared> shared = m_shared;
			m_shared->endTaker = std::thread([shared] {
				if (!shared->take(Clock::now() + shared->otherRunWait))
					log::warning << shared->what << L" are still held by another run of the game as this one ends; its end stores them all the same" << Endl;
			});
			return;
		}
		catch (const std::system_error&)
		{
		}
	}
	log::warning << m_shared->what << L" are held by another run of the game as this one ends; no thread can take them for the end" << Endl;
}

bool StoreHold::holdForEnd(Clock::time_point deadline)
{
	{
		std::lock_guard<std::mutex> held(m_shared->guard);
		m_shared->ending = true;
	}
	return m_shared->take(deadline);
}

bool StoreHold::held() const
{
	std::lock_guard<std::mutex> held(m_shared->guard);
	return m_shared->lock.held();
}

void StoreHold::release()
{
	std::thread endTaker;
	{
		std::lock_guard<std::mutex> held(m_shared->guard);
		m_shared->released = true;
		m_shared->lock.release();
		endTaker = std::move(m_shared->endTaker);
	}
	m_shared->letGo.notify_all();
	if (endTaker.joinable())
		endTaker.join();
}

}
