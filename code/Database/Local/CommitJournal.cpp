#include "Database/Local/CommitJournal.h"

#include <set>
#include <vector>
#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/Log.h"
#include "Database/Local/Context.h"
#include "Database/Local/IFileStore.h"
#include "Database/Local/LocalFiles.h"
#include "Database/Local/RootFolder.h"

namespace korvane::db
{
namespace
{

const char* const c_changeNames[] = { "editing", "edited", "created", "removing", "removed" };
const char* const c_done = "done";

struct Record
{
	std::string kind;
	std::wstring path;
};

/*! Records are a kind, and for a change a blank, the path's byte count, a blank and the path in
 * UTF-8; each ends with a line feed. Reading stops at the first record cut short or damaged.
 */
std::vector<Record> parse(const std::string& text)
{
	std::vector<Record> records;
	size_t at = 0;
	while (at < text.size())
	{
		const size_t kindEnd = text.find_first_of(" \n", at);
		if (kindEnd == std::string::npos)
			break;
		Record record{ text.substr(at, kindEnd - at), std::wstring() };
		if (text[kindEnd] == '\n')
		{
			records.push_back(record);
			at = kindEnd + 1;
			continue;
		}

		const size_t countEnd = text.find(' ', kindEnd + 1);
		if (countEnd == std::string::npos || countEnd == kindEnd + 1 || countEnd - kindEnd > 10)
			break;
		size_t count = 0;
		for (size_t i = kindEnd + 1; i < countEnd; ++i)
		{
			if (text[i] < '0' || text[i] > '9')
				return records;
			count = count * 10 + size_t(text[i] - '0');
		}
		const size_t pathStart = countEnd + 1;
		if (count > text.size() || pathStart + count >= text.size() || text[pathStart + count] != '\n')
			break;
		record.path = core::utf8ToUtf16(text.substr(pathStart, count));
		records.push_back(record);
		at = pathStart + count + 1;
	}
	return records;
}

std::string readWhole(RootFolder* root, const Path& path)
{
	std::string text;
	Ref<IStream> stream = root->openRead(path);
	if (!stream)
		return text;
	char buffer[4096];
	for (int32_t got; (got = stream->read(buffer, sizeof(buffer))) > 0;)
		text.append(buffer, size_t(got));
	stream->close();
	return text;
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.CommitJournal", CommitJournal, Object)

CommitJournal::CommitJournal(const Path& rootPath, RootFolder* root)
:	m_rootText(rootPath.getPathName())
,	m_root(root)
,	m_path(rootPath.getPathName() + L"/" + FileName)
{
}

CommitJournal::~CommitJournal()
{
	// A commit cut short keeps its journal for whoever comes next.
	if (m_stream)
		m_stream->close();
}

bool CommitJournal::note(Change change, const Path& filePath)
{
	const std::wstring text = filePath.getPathName();
	if (text.size() <= m_rootText.size() + 1 || text.compare(0, m_rootText.size(), m_rootText) != 0 || text[m_rootText.size()] != L'/')
		return false;
	const std::string path = core::utf16ToUtf8(text.substr(m_rootText.size() + 1));
	return append(std::string(c_changeNames[int32_t(change)]) + " " + std::to_string(path.size()) + " " + path + "\n");
}

bool CommitJournal::sync()
{
	if (!m_stream || !m_unsynced)
		return true;
	m_stream->flush();
	// The journal's own name, in the root folder, the first time.
	if (m_fresh && !m_root->syncChanged())
		return false;
	m_fresh = false;
	m_unsynced = false;
	return true;
}

bool CommitJournal::noteDone()
{
	// A commit that changed nothing has nothing to finish.
	if (!m_stream)
		return true;
	return m_root->syncChanged() && append(std::string(c_done) + "\n") && sync();
}

void CommitJournal::end(bool keep)
{
	if (!m_stream)
		return;
	m_stream->close();
	m_stream = nullptr;
	m_unsynced = false;
	m_fresh = false;
	if (!keep)
		m_root->remove(m_path);
}

void CommitJournal::recover(Context* context)
{
	IFileStore* fileStore = context->getFileStore();
	if (m_stream || !m_root->exists(m_path))
		return;

	const std::vector<Record> records = parse(readWhole(m_root, m_path));
	const bool done = !records.empty() && records.back().kind == c_done;

	// Newest first, as the commit itself undoes; a replacement left beside a file goes too.
	std::set<std::wstring> kept;
	for (auto it = records.rbegin(); it != records.rend(); ++it)
	{
		if (it->kind == c_done)
			continue;
		Path filePath;
		if (!resolve(context, it->path, filePath))
		{
			log::error << L"Local database recovery failed; the journal names \"" << it->path << L"\", which is not inside the database folder" << Endl;
			continue;
		}
		if (done)
		{
			if (it->kind != c_changeNames[int32_t(Change::Created)])
				fileStore->clean(filePath);
		}
		else if (it->kind == c_changeNames[int32_t(Change::Edited)] || it->kind == c_changeNames[int32_t(Change::Removed)])
		{
			// Without the kept state the file was put back already.
			fileStore->rollback(filePath);
			kept.insert(it->path);
		}
		else if (it->kind == c_changeNames[int32_t(Change::Editing)])
		{
			// Died while the store kept the file, which did not change yet.
			if (kept.count(it->path) == 0)
				fileStore->clean(filePath);
		}
		else if (it->kind == c_changeNames[int32_t(Change::Removing)])
		{
			// Died inside the store's removal: a file still there was not removed.
			if (kept.count(it->path) == 0)
			{
				if (m_root->exists(filePath))
					fileStore->clean(filePath);
				else
					fileStore->rollback(filePath);
			}
		}
		else if (it->kind == c_changeNames[int32_t(Change::Created)] && m_root->exists(filePath))
			m_root->remove(filePath);

		const Path replacementPath = getReplacementPath(filePath);
		if (m_root->exists(replacementPath))
			m_root->remove(replacementPath);
	}

	// What was put back reaches the disk before the journal that tells how is gone.
	m_root->syncChanged();
	if (!m_root->remove(m_path))
		log::error << L"Local database recovery failed; unable to remove \"" << m_path.getPathName() << L"\"" << Endl;
	log::warning << L"Local database recovery; a commit that a process left half done was " << (done ? L"finished" : L"undone") << Endl;
}

bool CommitJournal::resolve(Context* context, const std::wstring& recorded, Path& outPath) const
{
	// Journals written before paths were relative name the root itself.
	std::wstring relative = recorded;
	if (recorded.size() > m_rootText.size() + 1 && recorded.compare(0, m_rootText.size(), m_rootText) == 0 && recorded[m_rootText.size()] == L'/')
		relative = recorded.substr(m_rootText.size() + 1);

	for (size_t start = 0; start <= relative.size();)
	{
		size_t end = relative.find(L'/', start);
		if (end == std::wstring::npos)
			end = relative.size();
		if (!isSafeName(relative.substr(start, end - start)))
			return false;
		start = end + 1;
	}
	outPath = Path(m_rootText + L"/" + relative);
	return context->isInside(outPath);
}

bool CommitJournal::append(const std::string& record)
{
	if (!m_stream)
	{
		m_stream = m_root->createNew(m_path);
		if (!m_stream)
			return false;
		m_fresh = true;
	}
	m_unsynced = true;
	return m_stream->write(record.data(), int32_t(record.size())) == int32_t(record.size());
}

}
