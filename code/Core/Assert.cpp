/*
 * Reports failed checks and then lets the environment decide whether the process goes on.
 * reportAssertion builds a single line, sends it to the error log and, if that log is not on the
 * console, to standard error as well, before it acts on the setting. The report therefore comes
 * out before an abort or a debugger stop.
 */
#include "Core/Assert.h"
#include "Core/Io/Utf8Encoding.h"
#include "Core/Log/DebugOutput.h"
#include "Core/Log/Log.h"
#include "Core/Misc/String.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace korvane::core
{
namespace
{

enum class AssertAction
{
	Continue,
	Abort,
	Break
};

AssertAction getAssertAction()
{
	// Looked up at each failure; an unset or unknown value means continue.
	const char* value = std::getenv("KORVANE_ASSERT");
	if (value && std::strcmp(value, "abort") == 0)
		return AssertAction::Abort;
	if (value && std::strcmp(value, "break") == 0)
		return AssertAction::Break;
	return AssertAction::Continue;
}

}

void writeErrorLine(std::wstring_view line)
{
	log::error << std::wstring(line) << Endl;
}

void writeStandardError(std::wstring_view line)
{
	Utf8Encoding utf8;
	// Sized for the longest encoding of each character, then cut to the bytes really produced.
	std::string bytes(line.size() * IEncoding::MaxEncodedSize + 1, '\0');
	bytes.resize(size_t(utf8.encode(line.data(), int32_t(line.size()), reinterpret_cast<uint8_t*>(bytes.data()))));
	bytes += '\n';
	// One write call, so that lines from several threads stay whole.
	size_t written = 0;
	// Goes round again only after a partial write; an error drops the rest of the line.
	while (written < bytes.size())
	{
		const ssize_t n = ::write(STDERR_FILENO, bytes.data() + written, bytes.size() - written);
		if (n <= 0)
			break;
		written += size_t(n);
	}
}

void reportAssertion(const char* expression, const char* file, int32_t line, std::wstring_view message)
{
	std::wstring report = L"Assertion failed; \"";
	report += narrowToWide(expression ? expression : "");
	report += L"\" at ";
	report += narrowToWide(file ? file : "");
	report += L" (";
	report += std::to_wstring(line);
	report += L")";
	if (!message.empty())
	{
		report += L": ";
		report += message;
	}
	// The report reaches standard error either way: through the error log while that is on the
	// console, directly once the log goes to a file.
	writeErrorLine(report);
	if (!log::errorGoesToConsole())
		writeStandardError(report);

	switch (getAssertAction())
	{
	case AssertAction::Abort:
		// _Exit runs no destructors or exit handlers and need not flush stdio buffers, so they are
		// flushed first.
		std::fflush(nullptr);
		std::_Exit(3);
	case AssertAction::Break:
		// Without a debugger, SIGTRAP would by default end the process, so it is raised only when
		// one is attached.
		if (isDebuggerAttached())
			std::raise(SIGTRAP);
		break;
	case AssertAction::Continue:
		break;
	}
}

}
