#pragma once

#include <string>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

/*! A file path, resolved once from its text into volume, relative flag, directory, file name
 * and extension. Separators become "/", "$(NAME)" is replaced by the environment variable's
 * value, the part before the first ":" names the volume. A path without a volume is a native
 * path of this system: the file system resolves it on its current volume.
 *
 * Used as a value: copied and assigned member by member, never held through Ref.
 */
class Path : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Everything empty; not relative.
	Path();

	Path(const wchar_t* text);

	Path(const std::wstring& text);

	Path(const Path& path);

	Path& operator=(const Path& path);

	//! The text the path was made from, unchanged.
	const std::wstring& getText() const { return m_text; }

	//! Lower case; empty when the text named none.
	std::wstring getVolume() const { return m_volume; }

	bool hasVolume() const { return !m_volume.empty(); }

	bool isRelative() const { return m_relative; }

	//! "volume:" when there is one, "/" unless relative, then the directory part.
	std::wstring getPathOnly() const;

	//! As getPathOnly, then "/" and the file name when both are present.
	std::wstring getPathName() const;

	std::wstring getPathNameNoVolume() const;

	//! getPathName cut before its last ".".
	std::wstring getPathNameNoExtension() const;

	std::wstring getFileName() const { return m_file; }

	std::wstring getFileNameNoExtension() const;

	//! Lower case, without the ".".
	std::wstring getExtension() const { return m_extension; }

	//! A relative `other` is appended to this path's path name; an absolute one is taken as it is.
	Path operator+(const Path& other) const;

private:
	std::wstring m_text;
	std::wstring m_volume;
	bool m_relative = false;
	std::wstring m_path;
	std::wstring m_file;
	std::wstring m_extension;

	void resolve();
};

}
