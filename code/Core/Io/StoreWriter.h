#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
 * older one's Done learns the newer one's result. Reads through the writer (read, examine, pendingIn,
 * filesIn) see the newest bytes handed over until they are on the disk.
 *
 * A store that fails is kept with its bytes: logged once, with the file and the reason, and tried
 * again after a wait that doubles from the first retry's up to a minute, at once when a newer store
 * of the file comes, and at finish, which says on the log what it gives up. An exception thrown while
 * a file is written counts as such a failure, its text the reason. A removal comes after every store
 * handed over before it, and waits for a failed one only of the files it follows (a copy of the file
 * made first). A folder at the file's name is never written over or emptied. From hand-over until it
 * is written, a store counts as under way (storesUnderway), so that a program asked to end waits for
 * it; one that waits, for its retry or for a failed store it follows, does not.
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

	/*! The file at `path` is to go, after the stores handed over before. Of those, a failed one of a
	 * file in `follows` (a copy made of it) holds the removal back until it is written, and takes it
	 * along when it is given up, so the original stays; any other file's failure does not.
	 */
	void remove(const std::string& path, Done done = nullptr, std::vector<std::string> follows = {});

	//! As readRegularFile, but a file with a store pending reads as its newest bytes (or as missing, to be removed).
	RegularFileRead read(const std::string& path, size_t maxSize, std::vector<uint8_t>& outBytes) const;

	//! As examineRegularFile, with the newest bytes handed over as read sees them.
	RegularFileRead examine(const std::string& path, size_t maxSize, uint64_t& outSize) const;

	//! Names in the folder whose newest state is not on the disk yet: true for bytes to be written, false for a removal.
	std::map<std::string, bool> pendingIn(const std::string& folder) const;

	/*! The names of the files in the folder, sorted, as the newest state handed over has them: the
	 * regular files there (or links to one) but the new files of stores still to be put in place,
	 * those with bytes pending added and those to be removed taken away. One view: no store or
	 * removal ends while the folder is read.
	 */
	std::vector<std::string> filesIn(const std::string& folder) const;

	//! Waits until no store is due or being written; those kept after a failure wait for their retry.
	void waitIdle();

	/*! The end of a run: tries each kept store once more and waits for every store; true when each
	 * file holds the newest bytes handed over. A store still failing is said on the log and given up.
	 */
	bool finish();

	/*! The end of a part of the program that ends before the rest, as finish, but it waits only for
	 * the stores below `folder` and gives up only those of them still failing (none for an empty
	 * folder); the others stay the writer's.
	 */
	bool finish(const std::string& folder);

	/*! Writes through a FileReplacement whose new file and folder are flushed before it answers true;
	 * refuses a folder at the path.
	 */
	static bool writeDurably(const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason);

private:
	using Clock = std::chrono::steady_clock;

	struct Entry;

	//! The newest state of each file not yet on the disk, by path.
	using Pending = std::map<std::string, std::unique_ptr<Entry>>;

	const std::chrono::milliseconds m_firstRetry;
	// Guards the stores pending and the one being written; never held while a file is written or
	// read, a Done runs or the log is written.
	mutable std::mutex m_lock;
	// Taken before m_lock: held while filesIn reads a folder and while a store that ended leaves the
	// stores pending, so a listing never sees it neither on the disk nor pending, or both.
	mutable std::mutex m_viewLock;
	std::condition_variable m_changed;
	Pending m_pending;
	//! The store being written, taken out of m_pending with its path (a node, so that a failed one goes back without allocating).
	Pending::node_type m_writing;
	//! The files whose stores finish gave up.
	std::vector<std::string> m_givenUp;
	uint64_t m_nextOrder = 0;
	//! The folders callers in finish wait for (null: every store); a failure of their stores is said by finish.
	std::vector<const std::string*> m_finishing;
	bool m_stopping = false;
	std::thread m_thread;

	void handOver(const std::string& path, std::unique_ptr<Entry> entry);

	//! A removal that waits for a failed store of a file it follows.
	bool blocked(const Entry& entry) const;

	//! The stores due count as under way, those that wait do not (m_lock held).
	void recount();

	//! No store is due or being written (m_lock held), or none below the folder when one is given.
	bool idle(const std::string* folder = nullptr) const;

	//! Tries each kept store once more, waits for every store until `deadline`, then gives up what still fails (all, or below `folder`).
	bool finishUntil(const std::string* folder, Clock::time_point deadline);

	//! The entry that is due the soonest; end when none is due by `now`.
	Pending::iterator nextDue(Clock::time_point now, Clock::time_point& outWake);

	const Entry* newest(const std::string& path) const;

	//! The newest state of each file directly in the folder that has one pending, by name (m_lock held).
	std::map<std::string, const Entry*> newestIn(const std::string& folder) const;

	//! What read or examine finds for a file whose newest state is pending; false when none is.
	bool findPending(const std::string& path, size_t maxSize, RegularFileRead& outFound, uint64_t& outSize, std::vector<uint8_t>* outBytes) const;

	//! Writes or removes the file; an exception thrown meanwhile fails it, with its text as the reason.
	static bool put(const std::string& path, Entry& entry, std::wstring& outReason);

	//! Tells each caller the result; one whose Done throws is said on the log and the others still learn it.
	static void answer(const std::string& path, Entry& entry, bool stored);

	void run();

public:
	// For the program's last moments, when a quit or a watchdog ends it: neither waits on the disk
	// past a deadline.

	/*! As finish, but waits no later than `deadline`: each file still being written or due then is
	 * said on the log as not written in time, in one line (a newer store waiting behind the one being
	 * written included), and left to the writer, which may yet write it.
	 */
	bool finish(std::chrono::steady_clock::time_point deadline);

	/*! The files whose newest state is not on the disk: stores being written, due or kept after a
	 * failure, removals waiting, and those finish gave up. Takes only a lock never held across a
	 * write, a read or the log, so a thread may ask it while the writer's thread waits on the disk.
	 */
	std::vector<std::string> waitingFiles() const;
};

}
