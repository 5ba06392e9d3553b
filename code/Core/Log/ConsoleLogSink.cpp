/*
 * Puts the prefix for the level and the encoded line into one byte string, writes that to the
 * console, then passes the wide text on to the debug output.
 */
#include "Core/Log/ConsoleLogSink.h"

#include <cstdio>

#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/DebugOutput.h"

namespace korvane
{
namespace
{

void writeLine(FILE* file, const char* prefix, const std::wstring& line)
{
	Utf8Encoding utf8;
	std::string bytes(prefix);
	const size_t start = bytes.size();
	// Room for the largest encoding of each character, so encode stays inside the string; the
	// second resize cuts off what it did not fill.
	bytes.resize(start + line.size() * IEncoding::MaxEncodedSize + 1);
	const int32_t size = utf8.encode(line.data(), int32_t(line.size()), reinterpret_cast<uint8_t*>(bytes.data() + start));
	bytes.resize(start + size_t(size));
	bytes += '\n';

	// The whole line in one locked write, so lines of several threads stay whole.
	::flockfile(file);
	std::fwrite(bytes.data(), 1, bytes.size(), file);
	std::fflush(file);
	::funlockfile(file);
}

}

void ConsoleLogSink::log(const std::wstring& line)
{
	if (m_level == 0)
		writeLine(stdout, "", line);
	else if (m_level == 1)
		writeLine(stdout, "(WARN) ", line);
	else
		writeLine(stderr, "(ERROR) ", line);

	core::writeDebugOutput(line + L"\n");
}

}
