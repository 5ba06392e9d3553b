#include "Framework/Launch/SettingsHold.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "Core/Io/StoreWriter.h"
#include "Core/Log/Log.h"
#include "Core/System/NativeString.h"
#include "Framework/Launch/SettingsLock.h"

using namespace korvane;

namespace palisar
{
namespace
{

using Clock = std::chrono::steady_clock;

// The longest pause between two looks at a lock another run holds.
constexpr std::chrono::milliseconds LongestPause{ 50 };

}

/*! Shared with the stores handed over, which the writer may still write once the run let go: they
 * then write without the lock.
 */
struct SettingsHold::Shared
{
	explicit Shared(const std::string& path)
		: file(path)
		, lock(path)
	{
	}

	const std::string file;
	// Guards the lock and what keeps it held; never held while another run is waited for or a file is written.
	std::mutex guard;
	SettingsLock lock;
	// Stores handed over, and the newest of them written: the lock is held while one is pending.
	uint64_t handedOver = 0;
	uint64_t written = 0;
	bool reading = false;
	bool ending = false;
	bool released = false;

	//! Lets go of the lock once nothing keeps it held (guard held).
	void letGoWhenDone()
	{
		if (!reading && !ending && written >= handedOver)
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
		for (;;)
		{
			{
				std::lock_guard<std::mutex> held(guard);
				if (released || lock.tryTake() || !lock.heldElsewhere())
					return true;
			}
			if (Clock::now() >= deadline)
				return false;
			std::this_thread::sleep_for(pause);
			pause = std::min(pause * 2, LongestPause);
		}
	}

	//! The writer's write of one store: after another run that holds the lock, and then letting go when it was the newest.
	static StoreWriter::Write writeFor(const std::shared_ptr<Shared>& shared, uint64_t generation)
	{
		return [shared, generation](const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason) {
			if (!shared->take(Clock::now()))
			{
				log::info << L"Settings \"" << core::nativeToWide(path) << L"\" are held by another run of the game; storing them waits for it" << Endl;
				if (!shared->take(Clock::now() + OtherRunWait))
					log::warning << L"Settings \"" << core::nativeToWide(path) << L"\" are still held by another run of the game; stored all the same" << Endl;
			}
			const bool stored = StoreWriter::writeDurably(path, temporaryPath, bytes, outReason);
			if (stored)
			{
				std::lock_guard<std::mutex> held(shared->guard);
				shared->written = std::max(shared->written, generation);
				if (!shared->released)
					shared->letGoWhenDone();
			}
			return stored;
		};
	}
};

SettingsHold::SettingsHold(const std::string& settingsPath)
	: m_shared(std::make_shared<Shared>(settingsPath))
{
}

SettingsHold::~SettingsHold()
{
	release();
}

bool SettingsHold::holdForReading(std::chrono::steady_clock::time_point deadline)
{
	{
		std::lock_guard<std::mutex> held(m_shared->guard);
		m_shared->reading = true;
	}
	return m_shared->take(deadline);
}

void SettingsHold::readingDone()
{
	std::lock_guard<std::mutex> held(m_shared->guard);
	m_shared->reading = false;
	if (!m_shared->released)
		m_shared->letGoWhenDone();
}

void SettingsHold::store(std::vector<uint8_t> bytes)
{
	uint64_t generation = 0;
	{
		// Counted before the hand-over: a write of an older store ending meanwhile keeps the lock for this one.
		std::lock_guard<std::mutex> held(m_shared->guard);
		generation = ++m_shared->handedOver;
		if (!m_shared->released)
			m_shared->lock.tryTake();
	}
	StoreWriter::get().store(m_shared->file, m_shared->file + ".new", std::move(bytes), nullptr, Shared::writeFor(m_shared, generation));
}

void SettingsHold::holdForEnd()
{
	std::lock_guard<std::mutex> held(m_shared->guard);
	m_shared->ending = true;
	if (!m_shared->released)
		m_shared->lock.tryTake();
}

bool SettingsHold::holdForEnd(std::chrono::steady_clock::time_point deadline)
{
	{
		std::lock_guard<std::mutex> held(m_shared->guard);
		m_shared->ending = true;
	}
	return m_shared->take(deadline);
}

bool SettingsHold::held() const
{
	std::lock_guard<std::mutex> held(m_shared->guard);
	return m_shared->lock.held();
}

void SettingsHold::release()
{
	std::lock_guard<std::mutex> held(m_shared->guard);
	m_shared->released = true;
	m_shared->lock.release();
}

}
