#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace korvane
{
class LogStream;
}

namespace korvane::flash
{

/*! The warning (and error) lines of one movie, each written once: a fault that repeats in a loop or every
 * frame writes its line the first time and is only counted after that, so that warnings cannot
 * outweigh the work a frame does. At most MaxLines different lines are written, the last of them
 * saying so; further ones are counted too. A line may carry a script's text (an export name): one
 * longer than MaxLineLength characters keeps its start and its last KeptEnd characters around
 * CutMarker. finish, and the end of the object, write how many lines were held back, when any
 * were, and start afresh for another movie.
 */
class MovieWarnings
{
public:
	static constexpr size_t MaxLines = 1024;

	static constexpr size_t MaxLineLength = 1024;

	static constexpr size_t KeptEnd = 256;

	static constexpr std::wstring_view CutMarker = L" [line cut] ";

	MovieWarnings() = default;

	~MovieWarnings();

	MovieWarnings(const MovieWarnings&) = delete;

	MovieWarnings& operator=(const MovieWarnings&) = delete;

	//! Writes the line to the warning log unless this movie wrote it before.
	void write(const std::wstring& line);

	//! The same for a line of the error log.
	void writeError(const std::wstring& line);

	//! Lines not written: repeats, and lines past MaxLines.
	uint64_t getHeldBack() const { return m_heldBack; }

	void finish();

private:
	// Writes the line to the stream unless this movie wrote it there before; kind tells the streams apart.
	void writeOnce(LogStream& stream, wchar_t kind, const std::wstring& line);

	std::unordered_set<std::wstring> m_lines;
	uint64_t m_heldBack = 0;
};

}
