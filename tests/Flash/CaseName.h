#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <gtest/gtest.h>

namespace korvane::test
{

//! Test names of a table of cases: each case's name, every character but letters and digits as '_'.
template <typename Case>
std::string caseName(const testing::TestParamInfo<Case>& info)
{
	std::string name;
	for (const char* c = info.param.name; *c; ++c)
		name += std::isalnum(uint8_t(*c)) ? *c : '_';
	return name;
}

}
