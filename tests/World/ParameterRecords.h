#pragma once

#include <cstdint>
#include <cstring>
#include <vector>
#include <gtest/gtest.h>
#include "Render/Context/ProgramParameters.h"

namespace korvane::test
{

//! One parameter record read back from the frame heap by the documented layout.
struct ParameterRecord
{
	int32_t handle = 0;
	int32_t code = -1;
	bool flag = false;
	//! Floats of a float, vector or matrix value (arrays one after the other).
	std::vector<float> values;
	int32_t count = 0;
	const void* texture = nullptr;
};

//! Decodes the records between a list's begin and end: 4-byte aligned records, vector and matrix values on 16-byte boundaries.
inline std::vector<ParameterRecord> readRecords(const render::ProgramParameters& params)
{
	const auto align = [](uintptr_t value, uintptr_t to) { return (value + to - 1) & ~(to - 1); };
	const auto readFloats = [](uintptr_t at, size_t count) {
		std::vector<float> values(count);
		std::memcpy(values.data(), reinterpret_cast<const void*>(at), count * sizeof(float));
		return values;
	};
	std::vector<ParameterRecord> records;
	const uintptr_t end = reinterpret_cast<uintptr_t>(params.getEnd());
	uintptr_t at = reinterpret_cast<uintptr_t>(params.getBegin());
	while (align(at, 4) < end)
	{
		at = align(at, 4);
		ParameterRecord record;
		std::memcpy(&record.handle, reinterpret_cast<const void*>(at), 4);
		std::memcpy(&record.code, reinterpret_cast<const void*>(at + 4), 4);
		switch (record.code)
		{
		case 0:
			record.flag = *reinterpret_cast<const uint8_t*>(at + 8) != 0;
			at += 9;
			break;
		case 1:
			record.values = readFloats(at + 8, 1);
			at += 12;
			break;
		case 3:
			record.values = readFloats(align(at + 8, 16), 4);
			at = align(at + 8, 16) + 16;
			break;
		case 4:
		case 6:
		{
			std::memcpy(&record.count, reinterpret_cast<const void*>(at + 8), 4);
			const size_t size = record.code == 4 ? 4 : 16;
			record.values = readFloats(align(at + 12, 16), size * size_t(record.count));
			at = align(at + 12, 16) + size * sizeof(float) * size_t(record.count);
			break;
		}
		case 5:
			record.values = readFloats(align(at + 8, 16), 16);
			at = align(at + 8, 16) + 64;
			break;
		case 7:
			std::memcpy(&record.texture, reinterpret_cast<const void*>(at + 8), sizeof(void*));
			at += 8 + sizeof(void*);
			break;
		default:
			ADD_FAILURE() << "unexpected record code " << record.code;
			return records;
		}
		records.push_back(record);
	}
	EXPECT_EQ(end, at) << "the last record does not end at the list's end";
	return records;
}

}
