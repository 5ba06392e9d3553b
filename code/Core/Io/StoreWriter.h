#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Core/Io/RegularFile.h"

namespace korvane
{

/*! Writes the files a program keeps (settings, a save game, an account) off the thread that changes
 * them: the caller hands over the bytes a file is to hold in full and goes on, and the writer's one
 * thread puts each file in place as FileReplacement does (the new file written and flushed, renamed
 * over the target, the folder flushed), so a file is the old one or the new one, never a mixture.
 * Stores are written in the order they were handed over. A store handed over while an older one of
 * the same file has not begun takes the older one's place, so the newest bytes are written once; the
 * older one's Done learns the newer one's result. Reads through the writer (read, examine, pendingIn)
 * see the newest bytes handed over until they are on the disk.
 *
 * A store that fails is kept with its bytes: logged once, with the file and the reason, and tried
 * again after a wait that doubles from the first retry's up to a minute, at once when a newer store
 * of the file comes, and at finish, which says on the log what it gives up. A removal handed over
 * after it waits for it. A folder at the file's name is never written over or emptied.
 * From hand-over until it is written, or kept after a failure, a store counts as under way
 * (storesUnderway), so that a program asked to end waits for it.
 *
 * Done runs on the writer's thread with no lock of the writer held, so it may take the caller's
 * locks; a caller must then not hold those while it waits for the writer (waitIdle, finish).
 */
class StoreWriter
{
public:
	//! Learns whether the bytes (or newer ones of the same file) are on the disk.
	using Done = std::function<void(bool stored)>;

	//! Puts the bytes in the path's place for good; false with the reason, for the log.
	using Write = std::function<bool(const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason)>;

	static constexpr std::chrono::milliseconds FirstRetry{ 1000 };
	static constexpr std::chrono::milliseconds LastRetry{ 60000 };

	explicit StoreWriter(std::chrono::milliseconds firstRetry = FirstRetry);

	//! Finishes the stores handed over, then ends the thread.
	~StoreWriter();

	StoreWriter(const StoreWriter&) = delete;

	StoreWriter& operator=(const StoreWriter&) = delete;

	//! The program's writer; never destroyed, so stores may be handed over until the very end.
	static StoreWriter& get();

	/*! The bytes are to become the file at `path`, through a new file at `temporaryPath` in the same
	 * folder; `write` replaces writeDurably, for a test's or a stand-in's disk that fails.
	 */
	void store(const std::string& path, const std::string& temporaryPath, std::vector<uint8_t> bytes, Done done = nullptr, Write write = nullptr);

	//! The file at `path` is to go, after the stores handed over before.
	void remove(const std::string& path, Done done = nullptr);

	//! As readRegularFile, but a file with a store pending reads as its newest bytes (or as missing, to be removed).
	RegularFileRead read(const std::string& path, size_t maxSize, std::vector<uint8_t>& outBytes) const;

	//! As examineRegularFile, with the newest bytes handed over as read sees them.
	RegularFileRead examine(const std::string& path, size_t maxSize, uint64_t& outSize) const;

	//! Names in the folder whose newest state is not on the disk yet: true for bytes to be written, false for a removal.
	std::map<std::string, bool> pendingIn(const std::string& folder) const;

	//! Waits until no store is due or being written; those kept after a failure wait for their retry.
	void waitIdle();

	/*! The end of a run: tries each kept store once more and waits for every store; true when each
	 * file holds the newest bytes handed over. A store still failing is said on the log and given up:
	 * every one, or those below `folder` (a part of the program that ends before the rest).
	 */
	bool finish(const std::string& folder = std::string());

	/*! Writes through a FileReplacement whose new file and folder are flushed before it answers true;
	 * refuses a folder at the path.
	 */
	static bool writeDurably(const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason);

private:
	using Clock = std::chrono::steady_clock;

	struct Entry;

	const std::chrono::milliseconds m_firstRetry;
	// Guards the stores pending and the one being written; never held while a file is written or a Done runs.
	mutable std::mutex m_lock;
	std::condition_variable m_changed;
	//! The newest state of each file not yet on the disk, and the one being written.
	std::map<std::string, std::unique_ptr<Entry>> m_pending;
	std::string m_writingPath;
	std::unique_ptr<Entry> m_writing;
	//! Files whose failure the log has said, until they are stored.
	std::set<std::string> m_failing;
	uint64_t m_nextOrder = 0;
	//! Callers in finish: a failure then is said by finish.
	int32_t m_finishing = 0;
	bool m_stopping = false;
	std::thread m_thread;

	void handOver(const std::string& path, std::unique_ptr<Entry> entry);

	//! A removal that waits for an older store kept after a failure.
	bool blocked(const Entry& entry) const;

	//! No store is due or being written (m_lock held).
	bool idle() const;

	//! The entry that is due the soonest; end when none is due by `now`.
	std::map<std::string, std::unique_ptr<Entry>>::iterator nextDue(Clock::time_point now, Clock::time_point& outWake);

	const Entry* newest(const std::string& path) const;

	//! What read or examine finds for a file whose newest state is pending; false when none is.
	bool findPending(const std::string& path, size_t maxSize, RegularFileRead& outFound, uint64_t& outSize, std::vector<uint8_t>* outBytes) const;

	void run();

public:
	/*! As finish, but the wait ends at the deadline: whatever is still not written then, the store
	 * being written included, is given up and said on the log.
	 */
	bool finish(const std::string& folder, std::chrono::steady_clock::time_point deadline);

	/*! The files whose newest state is not on the disk: a store due, being written or kept after a
	 * failure, or given up by a finish and not handed over since. Takes only the writer's lock, which
	 * is never held while a file is written, so a thread may ask while the writer waits on a disk.
	 */
	std::vector<std::string> waitingFiles() const;

private:
	//! Files a finish gave up, until they are handed over again.
	std::set<std::string> m_givenUp;
};

}
