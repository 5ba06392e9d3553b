#include "Core/Io/StoreWriter.h"

#include <algorithm>
#include <cerrno>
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
	std::vector<uint8_t> bytes;
	std::vector<Done> done;
	Write write;
	//! When the first store not yet written was handed over: stores are written in this order.
	uint64_t order = 0;
	//! Failed, and waiting for its retry.
	bool kept = false;
	Clock::time_point retryAt;
	uint32_t failures = 0;
	std::wstring reason;
	//! Held while the store is due or being written.
	std::unique_ptr<ScopeCounter::Scope> underway;
};

namespace
{

std::wstring describeError(const wchar_t* step, int error)
{
	return std::wstring(step) + L" (" + core::nativeToWide(std::error_code(error, std::generic_category()).message()) + L")";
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

void StoreWriter::remove(const std::string& path, Done done)
{
	auto entry = std::make_unique<Entry>();
	entry->removal = true;
	if (done)
		entry->done.push_back(std::move(done));
	handOver(path, std::move(entry));
}

void StoreWriter::handOver(const std::string& path, std::unique_ptr<Entry> entry)
{
	{
		std::lock_guard<std::mutex> lock(m_lock);
		m_givenUp.erase(path);
		std::unique_ptr<Entry>& pending = m_pending[path];
		// A removal always comes after every store handed over before it (a copy made first is
		// on the disk before the original goes); a newer store takes an older one's turn.
		entry->order = pending && !entry->removal ? pending->order : m_nextOrder++;
		if (pending)
		{
			// Not begun yet: the newer state takes its place, and tells its callers.
			entry->failures = pending->failures;
			entry->done.insert(entry->done.begin(), std::make_move_iterator(pending->done.begin()), std::make_move_iterator(pending->done.end()));
		}
		entry->underway = std::make_unique<ScopeCounter::Scope>(storeScopes());
		pending = std::move(entry);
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
	return m_writing && m_writingPath == path ? m_writing.get() : nullptr;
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

std::map<std::string, bool> StoreWriter::pendingIn(const std::string& folder) const
{
	const std::string prefix = folder + "/";
	std::map<std::string, bool> names;
	std::lock_guard<std::mutex> lock(m_lock);
	const auto add = [&](const std::string& path, const Entry& entry) {
		if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 && path.find('/', prefix.size()) == std::string::npos)
			names[path.substr(prefix.size())] = !entry.removal;
	};
	if (m_writing)
		add(m_writingPath, *m_writing);
	// A pending state is newer than the one being written.
	for (const auto& [path, entry] : m_pending)
		add(path, *entry);
	return names;
}

bool StoreWriter::blocked(const Entry& entry) const
{
	return entry.removal && std::any_of(m_pending.begin(), m_pending.end(), [&](const auto& pending) {
		return pending.second->kept && pending.second->order < entry.order;
	});
}

bool StoreWriter::idle() const
{
	return !m_writing && std::all_of(m_pending.begin(), m_pending.end(), [&](const auto& pending) {
		return pending.second->kept || blocked(*pending.second);
	});
}

void StoreWriter::waitIdle()
{
	std::unique_lock<std::mutex> lock(m_lock);
	m_changed.wait(lock, [&] { return idle(); });
}

bool StoreWriter::finish(const std::string& folder)
{
	return finish(folder, Clock::time_point::max());
}

std::map<std::string, std::unique_ptr<StoreWriter::Entry>>::iterator StoreWriter::nextDue(Clock::time_point now, Clock::time_point& outWake)
{
	auto next = m_pending.end();
	outWake = Clock::time_point::max();
	for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
	{
		const Entry& entry = *it->second;
		if (entry.kept && entry.retryAt > now)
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
		m_writingPath = next->first;
		m_writing = std::move(next->second);
		m_pending.erase(next);
		if (!m_writing->underway)
			m_writing->underway = std::make_unique<ScopeCounter::Scope>(storeScopes());
		const bool retry = m_writing->failures > 0;
		lock.unlock();

		std::wstring reason;
		const bool stored = m_writing->removal ? removeFile(m_writingPath, reason) : m_writing->write(m_writingPath, m_writing->temporaryPath, m_writing->bytes, reason);
		for (const Done& done : m_writing->done)
			done(stored);
		m_writing->done.clear();

		lock.lock();
		bool recovered = false;
		bool failedFirst = false;
		if (stored)
		{
			recovered = m_failing.erase(m_writingPath) != 0 && retry;
			m_givenUp.erase(m_writingPath);
		}
		else
			// While finishing, the end says it, once.
			failedFirst = m_failing.insert(m_writingPath).second && m_finishing == 0;
		if (recovered || failedFirst)
		{
			// Said before the store ends, so that whoever waits for it finds the line.
			const std::wstring path = core::nativeToWide(m_writingPath);
			lock.unlock();
			if (recovered)
				log::info << L"Storing \"" << path << L"\" succeeded once tried again" << Endl;
			else
				log::error << L"Storing \"" << path << L"\" failed; " << reason << L"; kept, and tried again later and at the end" << Endl;
			lock.lock();
		}
		if (!stored)
		{
			// A newer state handed over meanwhile is tried in its turn; otherwise this one waits for its retry.
			std::unique_ptr<Entry>& pending = m_pending[m_writingPath];
			if (!pending)
			{
				pending = std::move(m_writing);
				pending->kept = true;
				pending->underway.reset();
				pending->reason = reason;
				const uint32_t doublings = std::min(pending->failures++, 16u);
				pending->retryAt = Clock::now() + std::min<std::chrono::milliseconds>(m_firstRetry * (int64_t(1) << doublings), LastRetry);
			}
			else
				pending->failures = m_writing->failures + 1;
			// A removal that follows it waits, and is no store under way meanwhile, as the kept one is not.
			for (auto& [path, entry] : m_pending)
			{
				if (blocked(*entry))
					entry->underway.reset();
			}
		}
		m_writing.reset();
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

bool StoreWriter::finish(const std::string& folder, std::chrono::steady_clock::time_point deadline)
{
	std::vector<std::pair<std::string, std::wstring>> unstored;
	{
		std::unique_lock<std::mutex> lock(m_lock);
		++m_finishing;
		for (auto& [path, entry] : m_pending)
		{
			if (entry->kept)
			{
				entry->kept = false;
				entry->underway = std::make_unique<ScopeCounter::Scope>(storeScopes());
			}
		}
		m_changed.notify_all();
		if (deadline == Clock::time_point::max())
			m_changed.wait(lock, [&] { return idle(); });
		else
			m_changed.wait_until(lock, deadline, [&] { return idle(); });
		// What is still not written in the caller's folder is given up: the caller's run is over.
		const std::string prefix = folder + "/";
		const auto inFolder = [&](const std::string& path) { return folder.empty() || path.compare(0, prefix.size(), prefix) == 0; };
		const auto reasonOf = [&](const Entry& entry) {
			if (!entry.reason.empty())
				return entry.reason;
			return std::wstring(blocked(entry) ? L"it was to follow a store that failed" : L"the end came before it was written");
		};
		// A write the disk has not answered by the deadline is given up too; the writer's thread stays in it.
		if (m_writing && inFolder(m_writingPath) && m_pending.count(m_writingPath) == 0)
			unstored.emplace_back(m_writingPath, L"the end came before the disk answered");
		for (const auto& [path, entry] : m_pending)
		{
			if (inFolder(path))
				unstored.emplace_back(path, reasonOf(*entry));
		}
		for (const auto& [path, reason] : unstored)
		{
			m_failing.erase(path);
			m_pending.erase(path);
			m_givenUp.insert(path);
		}
		--m_finishing;
	}
	for (const auto& [path, reason] : unstored)
		log::error << L"Storing \"" << core::nativeToWide(path) << L"\" failed; " << reason << L"; its newest state is lost" << Endl;
	return unstored.empty();
}

std::vector<std::string> StoreWriter::waitingFiles() const
{
	std::lock_guard<std::mutex> lock(m_lock);
	std::set<std::string> files = m_givenUp;
	if (m_writing)
		files.insert(m_writingPath);
	for (const auto& [path, entry] : m_pending)
		files.insert(path);
	return std::vector<std::string>(files.begin(), files.end());
}

}
