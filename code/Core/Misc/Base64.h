#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane
{

//! Base64 text of byte blocks, wrapped with a line feed after every 76 characters.
class Base64
{
public:
	static std::wstring encode(const uint8_t* data, uint32_t size);

	//! Never fails: characters outside the alphabet are skipped and a short last group is completed.
	static std::vector<uint8_t> decode(const std::wstring& text);
};

}
