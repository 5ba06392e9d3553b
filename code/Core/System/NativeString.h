#pragma once

#include <string>

namespace korvane::core
{

/*! Text at the boundary to the operating system (file names, environment, user database),
 * which this system keeps in UTF-8. A surrogate pair travels as one four-byte sequence, so
 * names outside the Basic Multilingual Plane match what other programs see.
 */

//! Wide text as the system's UTF-8; a lone surrogate becomes U+FFFD.
std::string wideToNative(const std::wstring& text);

//! The system's UTF-8 as wide text; a byte that starts no valid sequence stands for the character of its own value.
std::wstring nativeToWide(const std::string& text);

}
