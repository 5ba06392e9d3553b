#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace korvane::bench
{

//! A few action-writing helpers for benchmarks; the tests' assembler is not linked into them.
struct Code
{
	std::vector<uint8_t> bytes;

	void op(uint8_t code) { bytes.push_back(code); }

	void action(uint8_t code, const std::vector<uint8_t>& data)
	{
		bytes.push_back(code);
		bytes.push_back(uint8_t(data.size()));
		bytes.push_back(uint8_t(data.size() >> 8));
		bytes.insert(bytes.end(), data.begin(), data.end());
	}

	static void number(std::vector<uint8_t>& data, float value)
	{
		uint8_t raw[4];
		std::memcpy(raw, &value, 4);
		data.push_back(1);
		data.insert(data.end(), raw, raw + 4);
	}

	static void reg(std::vector<uint8_t>& data, uint8_t index)
	{
		data.push_back(4);
		data.push_back(index);
	}

	static void string(std::vector<uint8_t>& data, const char* text)
	{
		data.push_back(0);
		data.insert(data.end(), text, text + std::strlen(text) + 1);
	}

	// If back to position: the offset counts from the end of the If action.
	void ifBackTo(size_t position)
	{
		const int32_t offset = int32_t(position) - int32_t(bytes.size() + 5);
		action(0x9D, { uint8_t(offset), uint8_t(offset >> 8) });
	}
};

}
