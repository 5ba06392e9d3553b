/*
 * Holds the path, size, flag bits and times of one listed entry; there are no setters, so after
 * construction serialize is the method that fills them.
 */
#pragma once

#include <cstdint>

#include "Core/Io/DateTime.h"
#include "Core/Io/Path.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane
{

//! Bits of a File's flags.
enum FileFlags : uint32_t
{
	// Each value is a separate bit, so flags combine with OR: a hidden, read-only file has 2 | 4 =
	// 6, and a read-only directory has 2 | 16 = 18.
	FileNormal = 1,
	FileReadOnly = 2,
	FileHidden = 4,
	FileArchive = 8,
	//! Reported only; never written back.
	FileDirectory = 16
};

//! Description of one file or directory as a volume lists it.
class File : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	// Size, flags and times start at zero, so not even FileNormal is set until serialize fills the
	// object.
	File();

	File(const Path& path, uint64_t size, uint32_t flags, const DateTime& creationTime,
		const DateTime& lastAccessTime, const DateTime& lastWriteTime);

	const Path& getPath() const { return m_path; }

	uint64_t getSize() const { return m_size; }

	uint32_t getFlags() const { return m_flags; }

	bool isDirectory() const { return (m_flags & FileDirectory) != 0; }

	bool isReadOnly() const { return (m_flags & FileReadOnly) != 0; }

	const DateTime& getCreationTime() const { return m_creationTime; }

	const DateTime& getLastAccessTime() const { return m_lastAccessTime; }

	const DateTime& getLastWriteTime() const { return m_lastWriteTime; }

	bool serialize(ISerializer& serializer) override;

private:
	Path m_path;
	uint64_t m_size = 0;
	uint32_t m_flags = 0;
	DateTime m_creationTime;
	DateTime m_lastAccessTime;
	DateTime m_lastWriteTime;
};

}
