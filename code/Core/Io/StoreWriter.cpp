#include "Core/Io/StoreWriter.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "Core/Io/FileReplacement.h"
#include "Core/Log/Log.h"
#include "Core/Misc/ScopeCounter.h"
#include "Core/System/NativeString.h"

namespace korvane
{

struct StoreWriter::Entry
{
	std::string temporaryPath;
	bool removal = false;
	//! A removal's: files whose stores handed over before it are on the disk before it runs.
	std::vector<std::string> follows;
	std::vector<uint8_t> bytes;
	std::vector<Done> done;
	Write write;
	//! When the first store not yet written was handed over: stores are written in this order.
	uint64_t order = 0;
	//! Failed, and waiting for its retry.
	bool awaitingRetry = false;
	Clock::time_point retryAt;
	uint32_t failures = 0;
	std::wstring reason;
	//! Held while the store is due or being written.
	std::optional<ScopeCounter::Scope> underway;
};

namespace
{

std::wstring describeError(const wchar_t* step, int error)
{
	return std::wstring(step) + L" (" + core::nativeToWide(std::error_code(error, std::generic_category()).message()) + L")";
}

//! What a thrown exception says, for the log; empty when even that cannot be made.
std::wstring describeThrown(const wchar_t* step) noexcept
{
	try
	{
		try
		{
			throw;
		}
		catch (const std::exception& e)
		{
			return std::wstring(step) + L" threw an exception (" + core::nativeToWide(e.what()) + L")";
		}
		catch (...)
		{
			return std::wstring(step) + L" threw an exception";
		}
	}
	catch (...)
	{
		return std::wstring();
	}
}

//! Writes one line; a line that runs out of memory is dropped, never thrown into the writer's thread.
template <typename Say>
void sayOnLog(LogStream& stream, Say say) noexcept
{
	try
	{
		say(stream);
		stream << Endl;
	}
	catch (...)
	{
		try
		{
			stream << Endl;
		}
		catch (...)
		{
		}
	}
}

bool isFolder(const std::string& path)
{
	struct stat info;
	return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool removeFile(const std::string& path, std::wstring& outReason)
{
	if (::unlink(path.c_str()) == 0 || errno == ENOENT)
		return true;
	outReason = describeError(L"removing it failed", errno);
	return false;
}

bool isBelow(const std::string& path, const std::string& folder)
{
	return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

//! Whether the file is one of the folder's stores; every file is, where no folder is named.
bool belongsTo(const std::string& path, const std::string* folder)
{
	return !folder || isBelow(path, *folder);
}

}

StoreWriter::StoreWriter(std::chrono::milliseconds firstRetry)
	: m_firstRetry(firstRetry)
{
}

StoreWriter::~StoreWriter()
{
	finish();
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_stopping = true;
	}
	m_changed.notify_all();
	if (m_thread.joinable())
		m_thread.join();
}

StoreWriter& StoreWriter::get()
{
	static StoreWriter* s_writer = new StoreWriter();
	return *s_writer;
}

void StoreWriter::store(const std::string& path, const std::string& temporaryPath, std::vector<uint8_t> bytes, Done done, Write write)
{
	auto entry = std::make_unique<Entry>();
	entry->temporaryPath = temporaryPath;
	entry->bytes = std::move(bytes);
	entry->write = write ? std::move(write) : Write(&StoreWriter::writeDurably);
	if (done)
		entry->done.push_back(std::move(done));
	handOver(path, std::move(entry));
}

void StoreWriter::remove(const std::string& path, Done done, std::vector<std::string> follows)
{
	auto entry = std::make_unique<Entry>();
	entry->removal = true;
	entry->follows = std::move(follows);
	if (done)
		entry->done.push_back(std::move(done));
	handOver(path, std::move(entry));
}

void StoreWriter::handOver(const std::string& path, std::unique_ptr<Entry> entry)
{
	{
		std::lock_guard<std::mutex> lock(m_lock);
		// Made before anything changes: an allocation that throws leaves the stores as they were.
		std::unique_ptr<Entry>& pending = m_pending.try_emplace(path).first->second;
		// A removal always comes after every store handed over before it (a copy made first is on
		// the disk before the original goes). A newer store takes an older one's turn, so it
		// overtakes the stores of other files handed over in between: fine while no store depends
		// on another's being on the disk first, as none does (the settings, the account and the
		// save games stand alone; a copy is followed only by a removal, which keeps its own turn).
		entry->order = pending && !entry->removal ? pending->order : m_nextOrder++;
		if (pending)
		{
			// Not begun yet: the newer state takes its place, and tells its callers.
			entry->done.insert(entry->done.begin(), std::make_move_iterator(pending->done.begin()), std::make_move_iterator(pending->done.end()));
			entry->failures = pending->failures;
		}
		pending = std::move(entry);
		recount();
		if (!m_thread.joinable())
			m_thread = std::thread(&StoreWriter::run, this);
	}
	m_changed.notify_all();
}

const StoreWriter::Entry* StoreWriter::newest(const std::string& path) const
{
	auto it = m_pending.find(path);
	if (it != m_pending.end())
		return it->second.get();
	return !m_writing.empty() && m_writing.key() == path ? m_writing.mapped().get() : nullptr;
}

bool StoreWriter::findPending(const std::string& path, size_t maxSize, RegularFileRead& outFound, uint64_t& outSize, std::vector<uint8_t>* outBytes) const
{
	std::lock_guard<std::mutex> lock(m_lock);
	const Entry* entry = newest(path);
	if (!entry)
		return false;
	outFound = entry->removal ? RegularFileRead::Missing : entry->bytes.size() > maxSize ? RegularFileRead::TooLarge : RegularFileRead::Read;
	if (outFound == RegularFileRead::Read)
	{
		outSize = entry->bytes.size();
		if (outBytes)
			*outBytes = entry->bytes;
	}
	return true;
}

RegularFileRead StoreWriter::read(const std::string& path, size_t maxSize, std::vector<uint8_t>& outBytes) const
{
	RegularFileRead found;
	uint64_t size = 0;
	// Nothing pending: the disk holds the newest state, whatever the writer does from now on.
	return findPending(path, maxSize, found, size, &outBytes) ? found : readRegularFile(path, maxSize, outBytes);
}

RegularFileRead StoreWriter::examine(const std::string& path, size_t maxSize, uint64_t& outSize) const
{
	RegularFileRead found;
	return findPending(path, maxSize, found, outSize, nullptr) ? found : examineRegularFile(path, maxSize, outSize);
}

std::map<std::string, const StoreWriter::Entry*> StoreWriter::newestIn(const std::string& folder) const
{
	std::map<std::string, const Entry*> found;
	const auto add = [&](const std::string& path, const Entry& entry) {
		if (isBelow(path, folder) && path.find('/', folder.size() + 1) == std::string::npos)
			found[path.substr(folder.size() + 1)] = &entry;
	};
	if (!m_writing.empty())
		add(m_writing.key(), *m_writing.mapped());
	// A pending state is newer than the one being written.
	for (const auto& [path, entry] : m_pending)
		add(path, *entry);
	return found;
}

std::map<std::string, bool> StoreWriter::pendingIn(const std::string& folder) const
{
	std::map<std::string, bool> names;
	std::lock_guard<std::mutex> lock(m_lock);
	for (const auto& [file, entry] : newestIn(folder))
		names.emplace(file, !entry->removal);
	return names;
}

std::vector<std::string> StoreWriter::filesIn(const std::string& folder) const
{
	// A store that ends leaves the stores pending only under this lock: whatever the folder shows
	// of the writer's work meanwhile, the pending names read next still cover it.
	std::lock_guard<std::mutex> view(m_viewLock);
	std::vector<std::string> names;
	std::error_code error;
	for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
	{
		if (it->is_regular_file(error))
			names.push_back(it->path().filename().string());
	}

	std::lock_guard<std::mutex> lock(m_lock);
	const std::map<std::string, const Entry*> pending = newestIn(folder);
	// The new file a store is being written to is no file of the folder yet.
	const auto making = [&](const std::string& file) {
		const auto isNewFileOf = [&](const Entry& entry) {
			return !entry.removal && isBelow(entry.temporaryPath, folder) && isNewFileName(file, entry.temporaryPath.substr(folder.size() + 1));
		};
		return (!m_writing.empty() && isNewFileOf(*m_writing.mapped())) ||
			std::any_of(m_pending.begin(), m_pending.end(), [&](const auto& entry) { return isNewFileOf(*entry.second); });
	};
	std::vector<std::string> files;
	for (const std::string& file : names)
	{
		if (pending.count(file) == 0 && !making(file))
			files.push_back(file);
	}
	for (const auto& [file, entry] : pending)
	{
		if (!entry->removal)
			files.push_back(file);
	}
	std::sort(files.begin(), files.end());
	return files;
}

bool StoreWriter::blocked(const Entry& entry) const
{
	return entry.removal && std::any_of(entry.follows.begin(), entry.follows.end(), [&](const std::string& path) {
		auto it = m_pending.find(path);
		return it != m_pending.end() && it->second->awaitingRetry && it->second->order < entry.order;
	});
}

void StoreWriter::recount()
{
	for (auto& [path, entry] : m_pending)
	{
		if (entry->awaitingRetry || blocked(*entry))
			entry->underway.reset();
		else if (!entry->underway)
			entry->underway.emplace(storeScopes());
	}
}

bool StoreWriter::idle(const std::string* folder) const
{
	const auto belongs = [&](const std::string& path) { return belongsTo(path, folder); };
	return (m_writing.empty() || !belongs(m_writing.key())) && std::all_of(m_pending.begin(), m_pending.end(), [&](const auto& pending) {
		return pending.second->awaitingRetry || blocked(*pending.second) || !belongs(pending.first);
	});
}

void StoreWriter::waitIdle()
{
	std::unique_lock<std::mutex> lock(m_lock);
	m_changed.wait(lock, [&] { return idle(); });
}

bool StoreWriter::finish()
{
	return finishUntil(nullptr, Clock::time_point::max());
}

bool StoreWriter::finish(const std::string& folder)
{
	return finishUntil(&folder, Clock::time_point::max());
}

bool StoreWriter::finishUntil(const std::string* folder, Clock::time_point deadline)
{
	std::vector<std::pair<std::string, std::wstring>> unstored;
	std::vector<std::string> late;
	{
		std::unique_lock<std::mutex> lock(m_lock);
		m_finishing.push_back(folder);
		// The caller's stores are tried once more now; the others keep their time.
		const auto belongs = [&](const std::string& path) { return belongsTo(path, folder); };
		for (auto& [path, entry] : m_pending)
			entry->awaitingRetry = entry->awaitingRetry && !belongs(path);
		recount();
		m_changed.notify_all();
		// A part of the program waits for its own stores only, not for another's held on a slow disk.
		const auto done = [&] { return idle(folder); };
		if (deadline == Clock::time_point::max())
			m_changed.wait(lock, done);
		else
			m_changed.wait_until(lock, deadline, done);

		// What still waits is given up where it belongs to the caller, whose run is over; so is a
		// removal that follows what is given up, wherever it lies, as its copy is not on the disk.
		std::vector<std::pair<std::string, uint64_t>> givenUp;
		const auto followsGivenUp = [&](const Entry& entry) {
			return entry.removal && std::any_of(givenUp.begin(), givenUp.end(), [&](const auto& gone) {
				return gone.second < entry.order && std::find(entry.follows.begin(), entry.follows.end(), gone.first) != entry.follows.end();
			});
		};
		for (bool more = true; more;)
		{
			more = false;
			for (auto it = m_pending.begin(); it != m_pending.end();)
			{
				const Entry& entry = *it->second;
				const bool waiting = entry.awaitingRetry || blocked(entry);
				if (!(waiting && belongs(it->first)) && !followsGivenUp(entry))
				{
					++it;
					continue;
				}
				unstored.emplace_back(it->first, entry.removal && entry.reason.empty() ? L"it was to follow a store that failed" : entry.reason);
				givenUp.emplace_back(it->first, entry.order);
				m_givenUp.push_back(it->first);
				it = m_pending.erase(it);
				more = true;
			}
		}
		// Past the deadline: what is due or being written is the writer's still, and may yet reach the
		// disk. A file being written with a newer store waiting behind it is one file late, said once.
		if (!m_writing.empty() && belongs(m_writing.key()))
			late.push_back(m_writing.key());
		for (const auto& [path, entry] : m_pending)
		{
			if (!entry->awaitingRetry && !blocked(*entry) && belongs(path) && std::find(late.begin(), late.end(), path) == late.end())
				late.push_back(path);
		}
		recount();
		m_finishing.erase(std::find(m_finishing.begin(), m_finishing.end(), folder));
	}
	m_changed.notify_all();
	for (const auto& [path, reason] : unstored)
		log::error << L"Storing \"" << core::nativeToWide(path) << L"\" failed; " << reason << L"; its newest state is lost" << Endl;
	for (const std::string& path : late)
		log::error << L"Storing \"" << core::nativeToWide(path) << L"\" failed; not written in time; its newest state may be lost" << Endl;
	return unstored.empty() && late.empty();
}

StoreWriter::Pending::iterator StoreWriter::nextDue(Clock::time_point now, Clock::time_point& outWake)
{
	auto next = m_pending.end();
	outWake = Clock::time_point::max();
	for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
	{
		const Entry& entry = *it->second;
		if (entry.awaitingRetry && entry.retryAt > now)
		{
			outWake = std::min(outWake, entry.retryAt);
			continue;
		}
		// Woken when the store it follows is written, or given up at the end.
		if (blocked(entry))
			continue;
		if (next == m_pending.end() || entry.order < next->second->order)
			next = it;
	}
	return next;
}

bool StoreWriter::put(const std::string& path, Entry& entry, std::wstring& outReason)
{
	try
	{
		return entry.removal ? removeFile(path, outReason) : entry.write(path, entry.temporaryPath, entry.bytes, outReason);
	}
	catch (...)
	{
		outReason = describeThrown(entry.removal ? L"removing it" : L"writing it");
		return false;
	}
}

void StoreWriter::answer(const std::string& path, Entry& entry, bool stored)
{
	for (const Done& done : entry.done)
	{
		try
		{
			done(stored);
		}
		catch (...)
		{
			const std::wstring reason = describeThrown(L"the answer");
			sayOnLog(log::error, [&](LogStream& line) { line << L"Answering the store of \"" << core::nativeToWide(path) << L"\" failed; " << reason; });
		}
	}
	entry.done.clear();
}

void StoreWriter::run()
{
	std::unique_lock<std::mutex> lock(m_lock);
	for (;;)
	{
		Clock::time_point wake;
		auto next = nextDue(Clock::now(), wake);
		if (next == m_pending.end())
		{
			if (m_stopping)
				return;
			if (wake == Clock::time_point::max())
				m_changed.wait(lock);
			else
				m_changed.wait_until(lock, wake);
			continue;
		}
		m_writing = m_pending.extract(next);
		Entry& entry = *m_writing.mapped();
		if (!entry.underway)
			entry.underway.emplace(storeScopes());
		lock.unlock();

		// Only this thread changes the store being written; the others read it under the lock.
		const std::string& path = m_writing.key();
		std::wstring reason;
		const bool stored = put(path, entry, reason);
		lock.lock();
		const bool finishing = std::any_of(m_finishing.begin(), m_finishing.end(), [&](const std::string* folder) { return belongsTo(path, folder); });
		lock.unlock();
		// Said before the store is answered and ends, so that whoever learns of it or waits for it
		// finds the line; while finishing, the end says a failure, once.
		if (stored && entry.failures > 0)
			sayOnLog(log::info, [&](LogStream& line) { line << L"Storing \"" << core::nativeToWide(path) << L"\" succeeded once tried again"; });
		else if (!stored && entry.failures == 0 && !finishing)
			sayOnLog(log::error, [&](LogStream& line) {
				line << L"Storing \"" << core::nativeToWide(path) << L"\" failed; " << reason << L"; kept, and tried again later and at the end";
			});
		answer(path, entry, stored);

		std::unique_lock<std::mutex> view(m_viewLock);
		lock.lock();
		if (stored)
			std::erase(m_givenUp, path);
		else
		{
			auto newer = m_pending.find(path);
			if (newer == m_pending.end())
			{
				// Nothing newer came meanwhile: this one waits for its retry, in its turn still.
				entry.awaitingRetry = true;
				entry.reason = std::move(reason);
				const uint32_t doublings = std::min(entry.failures++, 16u);
				entry.retryAt = Clock::now() + std::min<std::chrono::milliseconds>(m_firstRetry * (int64_t(1) << doublings), LastRetry);
				m_pending.insert(std::move(m_writing));
			}
			else
			{
				// The newer state is tried in this one's turn, so a removal that follows the file does not overtake it.
				newer->second->failures = entry.failures + 1;
				if (!newer->second->removal)
					newer->second->order = std::min(newer->second->order, entry.order);
			}
		}
		// Counted before the store that ended lets go of its count, so that no moment shows none under way while one is due.
		recount();
		m_writing = Pending::node_type();
		view.unlock();
		m_changed.notify_all();
	}
}

bool StoreWriter::writeDurably(const std::string& path, const std::string& temporaryPath, const std::vector<uint8_t>& bytes, std::wstring& outReason)
{
	// No file can take a folder's place, and none is written and flushed only to be removed.
	if (isFolder(path))
	{
		outReason = L"a folder stands at its name and is left alone";
		return false;
	}
	FileReplacement replacement(path, temporaryPath);
	if (!replacement.valid())
		outReason = describeError(L"its new file cannot be made", errno);
	else if (!replacement.write(bytes.data(), bytes.size()))
		outReason = describeError(L"writing its new file failed", errno);
	else if (!replacement.flush())
		outReason = describeError(L"flushing its new file to the disk failed", errno);
	else if (!replacement.commit(true))
		outReason = describeError(L"putting its new file in place failed", errno);
	else
		return true;
	return false;
}

bool StoreWriter::finish(std::chrono::steady_clock::time_point deadline)
{
	return finishUntil(nullptr, deadline);
}

std::vector<std::string> StoreWriter::waitingFiles() const
{
	std::vector<std::string> files;
	std::lock_guard<std::mutex> lock(m_lock);
	if (!m_writing.empty())
		files.push_back(m_writing.key());
	for (const auto& [path, entry] : m_pending)
		files.push_back(path);
	files.insert(files.end(), m_givenUp.begin(), m_givenUp.end());
	std::sort(files.begin(), files.end());
	files.erase(std::unique(files.begin(), files.end()), files.end());
	return files;
}

}
