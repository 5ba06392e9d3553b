#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Fixtures made by command-line tools (sox, ffmpeg) and the files they write.
namespace korvane::test
{

//! Runs a shell command quietly; true when it exited with 0.
inline bool runTool(const std::string& command)
{
	return std::system(("( " + command + " ) >/dev/null 2>&1").c_str()) == 0;
}

//! The whole file, empty when it cannot be read.
inline std::vector<uint8_t> readFileBytes(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}
