#include "Core/System/StoreHold.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "Core/Assert.h"
#include "Core/Log/Log.h"
#include "Core/System/FileLock.h"
#include "Core/System/NativeString.h"

namespace korvane
{
namespace
{

using Clock = StoreHold::Clock;
using Taken = StoreHold::Taken;

// The longest pause between two looks at a lock another run holds.
constexpr std::chrono::milliseconds LongestPause{ 50 };

// The process's run: when its end must have its stores written, and whether it was asked to end.
std::atomic<Clock::rep> s_endDeadline{ Clock::time_point::max().time_since_epoch().count() };
std::atomic<bool> s_quitAsked{ false };
std::atomic<bool> s_startGivenUp{ false };

Clock::time_point endDeadline()
{
	return Clock::time_point(Clock::duration(s_endDeadline.load()));
}

//! Who waits for the lock: a start gives up when the run is asked to end, a store or an end when the end's time is up.
enum class Purpose
{
	Start,
	Store,
	End
};

//! A line for the log and, where the log is a file, for standard error too: a player who started the game from a terminal learns of it.
void sayOnLogAndConsole(const std::wstring& line)
{
	log::warning << line << Endl;
	if (!log::errorGoesToConsole())
		core::writeStandardError(line);
}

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
	// Stores being written now: the lock is held around each.
	uint32_t writing = 0;
	bool reading = false;
	bool ending = false;
	bool released = false;
	// What stands at the lock's place, what kept the user's own lock out of a lock folder, or that no lock can be had, is said once.
	bool passedOverSaid = false;
	bool ownPassedOverSaid = false;
	bool unguardedSaid = false;
	// Takes the lock for an end decided while another run held it.
	std::thread endTaker;

	//! Lets go of the lock once nothing keeps it held (guard held).
	void letGoWhenDone()
	{
		if (!released && !reading && !ending && writing == 0)
			lock.release();
	}

	/*! Takes the lock, waiting for another run that holds it until the deadline (for a store or an
	 * end, the end's too), or for a start until the run is asked to end. Unguarded also once the run
	 * let go.
	 */
	Taken take(Clock::time_point deadline, Purpose purpose)
	{
		std::vector<std::wstring> say;
		const Taken taken = takeOrWait(deadline, purpose, say);
		for (const std::wstring& line : say)
			sayOnLogAndConsole(line);
		return taken;
	}

	Taken takeOrWait(Clock::time_point deadline, Purpose purpose, std::vector<std::wstring>& outSay)
	{
		// The lock has no time-out of its own: it is asked for again after a pause that grows.
		std::chrono::milliseconds pause(1);
		std::unique_lock<std::mutex> held(guard);
		for (;;)
		{
			if (released)
				return Taken::Unguarded;
			if (lock.tryTake())
			{
				if (!lock.passedOver().empty() && !passedOverSaid)
				{
					passedOverSaid = true;
					outSay.push_back(what + L": " + lock.passedOver() + L", which is passed over; the user's own lock \"" + core::nativeToWide(lock.ownPath())
						+ L"\" guards them alone");
				}
				if (!lock.ownPassedOver().empty() && !ownPassedOverSaid)
				{
					ownPassedOverSaid = true;
					outSay.push_back(what + L": " + lock.ownPassedOver()
						+ (lock.ownHeld() ? L", so the user's own lock is \"" + core::nativeToWide(lock.ownPath()) + L"\"" : std::wstring(L"; the lock file at their place guards them alone")));
				}
				return Taken::Held;
			}
			if (lock.unavailable())
			{
				if (!unguardedSaid)
				{
					unguardedSaid = true;
					outSay.push_back(what + L": " + (lock.passedOver().empty() ? std::wstring(L"no lock file can be made") : lock.passedOver()) + L", and "
						+ (lock.ownPath().empty() ? std::wstring(L"the user has no lock folder of its own") : lock.ownPassedOver())
						+ L"; they are kept without a lock, another run of the game may write them meanwhile");
				}
				return Taken::Unguarded;
			}
			if (purpose == Purpose::Start && s_quitAsked.load())
			{
				s_startGivenUp.store(true);
				return Taken::RunEnds;
			}
			const Clock::time_point until = purpose == Purpose::Start ? deadline : std::min(deadline, endDeadline());
			const Clock::time_point now = Clock::now();
			if (now >= until)
				return Taken::HeldElsewhere;
			letGo.wait_for(held, std::min<Clock::duration>(pause, until - now));
			pause = std::min(pause * 2, LongestPause);
		}
	}

	//! The writer's write of one store: the lock taken around it, after another run that holds it, let go of once it ends.
	static StoreWriter::Write writeFor(const std::shared_ptr<Shared>& shared, StoreWriter::Write write)
	{
		return [shared, write](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
			// Counted before the lock is taken, so that nothing lets go of it between the take and the
			// write; let go of however the write ends, a throw included (the writer counts that as a failure).
			struct Writing
			{
				Shared& shared;

				explicit Writing(Shared& s)
					: shared(s)
				{
					std::lock_guard<std::mutex> held(shared.guard);
					++shared.writing;
				}

				~Writing()
				{
					std::lock_guard<std::mutex> held(shared.guard);
					--shared.writing;
					shared.letGoWhenDone();
				}

				Writing(const Writing&) = delete;

				Writing& operator=(const Writing&) = delete;
			} writing(*shared);
			if (shared->take(Clock::now(), Purpose::Store) == Taken::HeldElsewhere)
			{
				log::info << shared->what << L" are held by another run of the game; storing them waits for it" << Endl;
				if (shared->take(Clock::now() + shared->otherRunWait, Purpose::Store) == Taken::HeldElsewhere)
					log::warning << shared->what << L" are still held by another run of the game; \"" << core::nativeToWide(path) << L"\" is stored all the same"
								 << Endl;
			}
			return write ? write(path, temporaryPath, bytes, outReason) : StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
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

StoreHold::Taken StoreHold::holdForReading(Clock::time_point deadline)
{
	{
		std::lock_guard<std::mutex> held(m_shared->guard);
		m_shared->reading = true;
	}
	return m_shared->take(deadline, Purpose::Start);
}

void StoreHold::readingDone()
{
	std::lock_guard<std::mutex> held(m_shared->guard);
	m_shared->reading = false;
	m_shared->letGoWhenDone();
}

StoreWriter::Write StoreHold::guard(StoreWriter::Write write)
{
	return Shared::writeFor(m_shared, std::move(write));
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
				if (shared->take(Clock::now() + shared->otherRunWait, Purpose::End) == Taken::HeldElsewhere)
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
	return m_shared->take(deadline, Purpose::End) != Taken::HeldElsewhere;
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

void StoreHold::setEndDeadline(Clock::time_point deadline)
{
	s_endDeadline.store(deadline.time_since_epoch().count());
}

void StoreHold::setQuitAsked(bool asked)
{
	s_quitAsked.store(asked);
	if (!asked)
		s_startGivenUp.store(false);
}

bool StoreHold::quitAsked()
{
	return s_quitAsked.load();
}

bool StoreHold::startGivenUp()
{
	return s_startGivenUp.load();
}

}
