#include <cstdlib>

#include "Core/Io/Path.h"
#include "Core/Misc/String.h"
#include "Core/System/NativeString.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.Path", Path, Object)

namespace
{

// A variable whose value names itself, directly or through others, would expand forever, and
// one that names itself twice would double the text each time: both bounds stop that.
constexpr int32_t MaxExpansions = 64;
constexpr size_t MaxExpandedLength = 32768;

// Replaces each "$(NAME)" by the variable's value, or by nothing when it is not set.
void expandEnvironment(std::wstring& text)
{
	for (int32_t expansions = 0; expansions < MaxExpansions && text.size() <= MaxExpandedLength; ++expansions)
	{
		size_t begin = text.find(L"$(");
		if (begin == std::wstring::npos)
			return;
		size_t end = text.find(L')', begin + 2);
		if (end == std::wstring::npos)
			return;

		std::wstring name = text.substr(begin + 2, end - begin - 2);
		std::wstring value;
		if (const char* found = std::getenv(core::wideToNative(name).c_str()))
			value = core::replaceCharacter(core::nativeToWide(found), L'\\', L'/');

		text.replace(begin, end - begin + 1, value);
	}
}

// Cut before the last ".", when there is one.
std::wstring withoutExtension(const std::wstring& text)
{
	size_t dot = text.rfind(L'.');
	return dot != std::wstring::npos ? text.substr(0, dot) : text;
}

}

Path::Path() = default;

Path::Path(const wchar_t* text)
	: m_text(text ? text : L"")
{
	resolve();
}

Path::Path(const std::wstring& text)
	: m_text(text)
{
	resolve();
}

Path::Path(const Path& path) = default;

Path& Path::operator=(const Path& path) = default;

std::wstring Path::getPathOnly() const
{
	std::wstring result;
	if (!m_volume.empty())
		result = m_volume + L":";
	if (!m_relative)
		result += L"/";
	return result + m_path;
}

std::wstring Path::getPathName() const
{
	std::wstring result;
	if (!m_volume.empty())
		result = m_volume + L":";
	return result + getPathNameNoVolume();
}

std::wstring Path::getPathNameNoVolume() const
{
	std::wstring result = m_relative ? L"" : L"/";
	if (m_path.empty())
		return result + m_file;
	result += m_path;
	if (!m_file.empty())
		result += L"/" + m_file;
	return result;
}

std::wstring Path::getPathNameNoExtension() const
{
	return withoutExtension(getPathName());
}

std::wstring Path::getFileNameNoExtension() const
{
	return withoutExtension(m_file);
}

Path Path::operator+(const Path& other) const
{
	if (!other.m_relative)
		return other;

	// Joining onto an empty base would put a "/" in front and turn a relative path absolute.
	std::wstring base = getPathName();
	if (base.empty())
		return other;

	return Path(base + L"/" + other.getPathName());
}

void Path::resolve()
{
	std::wstring text = core::replaceCharacter(m_text, L'\\', L'/');
	expandEnvironment(text);

	m_volume.clear();
	size_t colon = text.find(L':');
	if (colon != std::wstring::npos)
	{
		m_volume = core::toLower(text.substr(0, colon));
		text.erase(0, colon + 1);
	}

	if (!text.empty() && text[0] == L'/')
	{
		m_relative = false;
		text.erase(0, 1);
	}
	else
		m_relative = text.empty() || text[0] != L'~';

	m_path.clear();
	size_t slash = text.rfind(L'/');
	if (slash != std::wstring::npos)
	{
		m_path = text.substr(0, slash);
		for (size_t doubled = m_path.find(L"//"); doubled != std::wstring::npos; doubled = m_path.find(L"//", doubled))
			m_path.erase(doubled, 1);
		text.erase(0, slash + 1);
	}

	m_file = text;

	m_extension.clear();
	size_t dot = m_file.rfind(L'.');
	if (dot != std::wstring::npos)
		m_extension = core::toLower(m_file.substr(dot + 1));
}

}
