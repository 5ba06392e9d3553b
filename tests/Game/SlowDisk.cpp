/*
 * Lets a test hold or slow the game's flushes to disk and read back when frames and flushes took
 * place. The settings travel by preload and environment, so holdFlush or slowDisk has to come
 * before the game's start. After that, a file named "held" shows that the flush is reached, a byte
 * through the fifo "release" answers it, and the "events" file is parsed afresh at each call.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <sstream>
#include "SlowDisk.h"

namespace game::test
{

// A gap counts only if it starts at or after `from`: frames at 10, 20 and 50 with `from` 15 give
// 30. Fewer than two frames give 0. The times must not fall, or the unsigned difference wraps.
std::chrono::nanoseconds SyncEvents::longestGapFrom(uint64_t from) const
{
	uint64_t longest = 0;
	for (size_t i = 1; i < frames.size(); ++i)
	{
		if (frames[i - 1] >= from)
			longest = std::max(longest, frames[i] - frames[i - 1]);
	}
	return std::chrono::nanoseconds(longest);
}

std::vector<SyncEvents::Flush> SyncEvents::onTheMainThread(uint64_t until) const
{
	std::vector<Flush> found;
	std::copy_if(flushes.begin(), flushes.end(), std::back_inserter(found), [&](const Flush& f) { return f.mainThread && f.at < until; });
	return found;
}

uint64_t monotonicNow()
{
	timespec time{};
	::clock_gettime(CLOCK_MONOTONIC, &time);
	// Widened before multiplying: 2 s and 5 ns give 2000000005.
	return uint64_t(time.tv_sec) * 1'000'000'000u + uint64_t(time.tv_nsec);
}

std::string describe(const std::vector<SyncEvents::Flush>& flushes)
{
	std::string text;
	for (const SyncEvents::Flush& f : flushes)
		text += std::to_string(f.at) + " " + f.file + "\n";
	return text;
}

void SlowDiskTest::TearDown()
{
	GameRunTest::TearDown();
	if (m_release >= 0)
		::close(m_release);
}

void SlowDiskTest::holdFlush(const std::string& heldFile)
{
	// Read and write, so that neither the program's open nor the test's waits for the other end.
	ASSERT_EQ(0, ::mkfifo(m_work.native("release").c_str(), 0600));
	m_release = ::open(m_work.native("release").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
	ASSERT_GE(m_release, 0);
	m_preloads.push_back(GAMETEST_SYNC_HOLD);
	m_environment.push_back("GAMETEST_HOLD_SYNC=" + heldFile);
	m_environment.push_back("GAMETEST_HOLD_SIGNAL=" + m_work.native("held"));
	m_environment.push_back("GAMETEST_HOLD_RELEASE=" + m_work.native("release"));
	m_environment.push_back("GAMETEST_SYNC_EVENTS=" + m_work.native("events"));
}

void SlowDiskTest::slowDisk(const std::string& heldFile)
{
	holdFlush(heldFile);
	m_environment.push_back("GAMETEST_SYNC_DELAY_MS=" + std::to_string(SlowFlushMilliseconds));
}

void SlowDiskTest::release()
{
	// The byte stays in the fifo until it is read, as m_release keeps it open, so releasing before
	// the reader comes loses nothing.
	ASSERT_EQ(1, ::write(m_release, "\n", 1));
}

bool SlowDiskTest::held() const
{
	return std::filesystem::exists(m_work.native("held"));
}

SyncEvents SlowDiskTest::events() const
{
	SyncEvents events;
	std::istringstream in(korvane::test::readFile(m_work.native("events")));
	for (std::string line; std::getline(in, line);)
	{
		std::istringstream fields(line);
		std::string kind, thread;
		uint64_t at = 0;
		// Skips a line without a kind and a time.
		if (!(fields >> kind >> at))
			continue;
		if (kind == "frame")
			events.frames.push_back(at);
		else if (kind == "sync" && fields >> thread)
		{
			SyncEvents::Flush flush{ at, thread == "main", std::string() };
			// The rest of the line is the name, so one with spaces stays whole.
			std::getline(fields >> std::ws, flush.file);
			events.flushes.push_back(flush);
		}
	}
	return events;
}

bool SlowDiskTest::waitForFrames(size_t count)
{
	// Counts from the frames already there: with 40 logged, a count of 3 waits for 43.
	const size_t shown = events().frames.size();
	return waitFor([&] { return events().frames.size() >= shown + count; }, std::chrono::seconds(60));
}

}
