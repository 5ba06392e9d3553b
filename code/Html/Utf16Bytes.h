#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::html
{

//! The text's 16-bit units, two bytes each, low byte first: how documents are read and written.
std::vector<uint8_t> toUtf16Bytes(const std::wstring& text);

}
