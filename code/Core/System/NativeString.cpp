/*
 * Forwards both conversions to the shared UTF-8 codec, so malformed text is handled there.
 */
#include "Core/Io/Utf8Encoding.h"
#include "Core/System/NativeString.h"

namespace korvane::core
{

std::string wideToNative(const std::wstring& text)
{
	return utf16ToUtf8(text);
}

std::wstring nativeToWide(const std::string& text)
{
	return utf8ToUtf16(text);
}

}
