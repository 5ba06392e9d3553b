#pragma once

// Temporary folders and plain file access for the file system tests; files are made and read
// with the C++ library, so the code under test never checks itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <ctime>
#include <sys/stat.h>

#include "Core/Io/Path.h"
#include "Core/System/NativeString.h"

namespace korvane::test
{

//! A new empty folder below $TMPDIR (or /tmp), removed with everything in it at the end.
class TempFolder
{
public:
	TempFolder()
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern = std::string(base && *base ? base : "/tmp") + "/korvane-fs-XXXXXX";
		if (::mkdtemp(pattern.data()))
			m_native = pattern;
	}

	~TempFolder()
	{
		if (m_native.empty())
			return;
		// Read-only entries would survive; give the owner write access back first.
		std::error_code error;
		for (const auto& entry : std::filesystem::recursive_directory_iterator(m_native, error))
		{
			if (!entry.is_symlink())
				::chmod(entry.path().c_str(), 0755);
		}
		std::filesystem::remove_all(m_native, error);
	}

	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	bool valid() const { return !m_native.empty(); }

	//! The system name of an entry below the folder ("" for the folder itself).
	std::string native(const std::string& name = "") const { return name.empty() ? m_native : m_native + "/" + name; }

	//! The same as wide text.
	std::wstring wide(const std::string& name = "") const { return core::nativeToWide(native(name)); }

	Path path(const std::string& name = "") const { return Path(wide(name)); }

private:
	std::string m_native;
};

// Runs a block with another time zone, which the process gets back afterwards.
class TimeZone
{
public:
	explicit TimeZone(const char* zone)
	{
		if (const char* old = std::getenv("TZ"))
		{
			m_old = old;
			m_hadOld = true;
		}
		::setenv("TZ", zone, 1);
		::tzset();
	}

	~TimeZone()
	{
		if (m_hadOld)
			::setenv("TZ", m_old.c_str(), 1);
		else
			::unsetenv("TZ");
		::tzset();
	}

	TimeZone(const TimeZone&) = delete;
	TimeZone& operator=(const TimeZone&) = delete;

private:
	std::string m_old;
	bool m_hadOld = false;
};

inline void writeFile(const std::string& name, const std::string& bytes)
{
	std::ofstream out(name, std::ios::binary | std::ios::trunc);
	out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline std::string readFile(const std::string& name)
{
	std::ifstream in(name, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool nativeExists(const std::string& name)
{
	struct stat info;
	return ::lstat(name.c_str(), &info) == 0;
}

inline mode_t nativeMode(const std::string& name)
{
	struct stat info{};
	::stat(name.c_str(), &info);
	return info.st_mode & 07777;
}

//! What may stand at a file's name in a player's folder in place of a plain file.
enum class NonFile
{
	LinkToDevZero,
	Pipe,
	LinkToPipe,
	Folder,
	PastTheBound
};

struct NonFileCase
{
	NonFile kind;
	const char* what;
};

inline const NonFileCase NonFiles[] = {
	{ NonFile::LinkToDevZero, "a link to /dev/zero" },
	{ NonFile::Pipe, "a pipe" },
	{ NonFile::LinkToPipe, "a link to a pipe" },
	{ NonFile::Folder, "a folder" },
	{ NonFile::PastTheBound, "a file past the bound" },
};

inline void PrintTo(const NonFileCase& c, std::ostream* out)
{
	*out << c.what;
}

/*! Puts the thing at the name, where nothing may be yet: a link to a pipe points at "<name>.pipe", a
 * folder holds a file "kept", and a file past the bound holds one byte more than it (sparse, so
 * cheap). False when it could not be made.
 */
inline bool plantNonFile(const std::string& name, NonFile kind, uint64_t bound)
{
	std::error_code error;
	switch (kind)
	{
	case NonFile::LinkToDevZero:
		std::filesystem::create_symlink("/dev/zero", name, error);
		return !error;
	case NonFile::Pipe:
		return ::mkfifo(name.c_str(), 0600) == 0;
	case NonFile::LinkToPipe:
		if (::mkfifo((name + ".pipe").c_str(), 0600) != 0)
			return false;
		std::filesystem::create_symlink(name + ".pipe", name, error);
		return !error;
	case NonFile::Folder:
		if (!std::filesystem::create_directory(name, error))
			return false;
		writeFile(name + "/kept", "kept");
		return true;
	case NonFile::PastTheBound:
		writeFile(name, "");
		std::filesystem::resize_file(name, bound + 1, error);
		return !error;
	}
	return false;
}

//! Takes away what plantNonFile put there, the pipe a link points at included.
inline void removeNonFile(const std::string& name)
{
	std::error_code error;
	std::filesystem::remove_all(name, error);
	std::filesystem::remove(name + ".pipe", error);
}

//! Sets or clears every write permission bit.
inline void setWritable(const std::string& name, bool writable)
{
	const mode_t mode = nativeMode(name);
	::chmod(name.c_str(), writable ? (mode | 0200) : (mode & ~mode_t(0222)));
}

}
