#pragma once

#include "Common/LogCapture.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Io/MemoryStream.h"
#include "Core/Log/Log.h"
#include "TestDataFolder.h"
#include "Drawing/Image.h"

namespace korvane::drawing::test
{

using korvane::test::LogCapture;

inline std::vector<uint8_t> readFile(const std::string& path)
{
	std::ifstream file(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
	std::ofstream file(path, std::ios::binary);
	file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline std::string dataPath(const std::string& name)
{
	// Appended in place: GCC 12 misreads the bounds of a temporary string added to (-Warray-bounds).
	std::string path(KORVANE_TEST_DATA);
	path += '/';
	path += name;
	return path;
}

//! A fixture's bytes; the test fails when the file is missing or empty.
inline std::vector<uint8_t> fixture(const std::string& name)
{
	std::vector<uint8_t> bytes = readFile(dataPath(name));
	EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
	return bytes;
}

//! A read-only stream over bytes that the caller keeps alive.
inline Ref<MemoryStream> streamOver(std::vector<uint8_t>& bytes)
{
	return new MemoryStream(bytes.data(), int32_t(bytes.size()), true, false);
}

//! The image's pixels as bytes R, G, B, A, rows top down.
inline std::vector<uint8_t> rgbaBytes(const Image& image)
{
	Ref<Image> copy = image.clone();
	EXPECT_TRUE(copy && copy->convert(PixelFormat::getRgba32()));
	if (!copy)
		return {};
	return std::vector<uint8_t>(copy->getData(), copy->getData() + copy->getDataSize());
}

/*! The RGBA dump by which ImageMagick reads a file (8 bits per channel), or empty when
 * ImageMagick cannot be run.
 */
inline std::vector<uint8_t> imageMagickRgba(const std::string& path)
{
	const std::string dump = path + ".dump.rgba";
	const std::string command = "convert '" + path + "' -depth 8 'rgba:" + dump + "' 2>/dev/null";
	if (std::system(command.c_str()) != 0)
		return {};
	std::vector<uint8_t> bytes = readFile(dump);
	std::remove(dump.c_str());
	return bytes;
}

//! A folder of its own for one test's files, removed with everything in it at the end.
class TempFolder
{
public:
	TempFolder()
	{
		std::string pattern = (std::filesystem::temp_directory_path() / "korvane-drawing-XXXXXX").string();
		const char* made = ::mkdtemp(pattern.data());
		m_path = made ? made : "";
	}

	~TempFolder()
	{
		std::error_code ignored;
		if (!m_path.empty())
			std::filesystem::remove_all(m_path, ignored);
	}

	std::string file(const std::string& name) const { return m_path + "/" + name; }

	bool valid() const { return !m_path.empty(); }

private:
	std::string m_path;
};

}
