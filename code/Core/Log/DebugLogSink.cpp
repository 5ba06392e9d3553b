/*
 * Puts the system's thread id before the line and passes both on as one text.
 */
#include "Core/Log/DebugLogSink.h"

#include <unistd.h>

#include "Core/Log/DebugOutput.h"
#include "Core/Misc/Format.h"

namespace korvane
{

void DebugLogSink::log(const std::wstring& line)
{
	// Spares building a text that would be dropped.
	if (!core::isDebugOutputEnabled())
		return;

	core::FormatBuffer buffer;
	std::wstring text = L"(";
	text += core::formatInt32(buffer, int32_t(::gettid()));
	text += L") ";
	text += line;
	text += L"\r\n";
	core::writeDebugOutput(text);
}

}
