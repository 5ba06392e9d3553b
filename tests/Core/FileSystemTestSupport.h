#pragma once

// Temporary folders and plain file access for the file system tests; files are made and read
// with the C++ library, so the code under test never checks itself.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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

//! Sets or clears every write permission bit.
inline void setWritable(const std::string& name, bool writable)
{
	const mode_t mode = nativeMode(name);
	::chmod(name.c_str(), writable ? (mode | 0200) : (mode & ~mode_t(0222)));
}

}
