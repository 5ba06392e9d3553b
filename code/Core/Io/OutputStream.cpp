/*
 * Writes text and numbers as wide characters to an exchangeable buffer, indenting with tabs. The
 * inserters pass a character to put or a text to puts, and both hand it to writeSegment, which
 * writes pending indentation first. A line end only sets a flag; the tabs follow with the next
 * character, so an indent change made between two lines still applies to the second.
 */
#include "Core/Io/OutputStream.h"

#include "Core/Misc/Format.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.OutputStream", OutputStream, Object)

OutputStream::OutputStream(IOutputStreamBuffer* buffer, LineEnd lineEnd)
:	m_buffer(buffer)
,	m_lineEnd(lineEnd == LineEndAuto ? LineEndCrLf : lineEnd)
{
}

OutputStream::~OutputStream() = default;

void OutputStream::setBuffer(IOutputStreamBuffer* buffer)
{
	m_buffer = buffer;
}

void OutputStream::setLineEnd(LineEnd lineEnd)
{
	// Auto is resolved before it is stored, as in the constructor, so getLineEnd does not report
	// it.
	m_lineEnd.store(lineEnd == LineEndAuto ? LineEndCrLf : lineEnd, std::memory_order_relaxed);
}

void OutputStream::increaseIndent()
{
	const int32_t indent = getIndent();
	// The bound matches the length of the tab array that writeIndent takes its characters from.
	if (indent < MaxIndent)
		m_indent.store(indent + 1, std::memory_order_relaxed);
}

void OutputStream::decreaseIndent()
{
	const int32_t indent = getIndent();
	// At 0 a further decrease is dropped, not remembered: the next increase gives 1.
	if (indent > 0)
		m_indent.store(indent - 1, std::memory_order_relaxed);
}

void OutputStream::puts(const wchar_t* text)
{
	if (!text || !*text)
		return;

	const wchar_t lineEnd = lineEndCharacter();
	const wchar_t* segment = text;
	const wchar_t* p = text;
	for (; *p; ++p)
	{
		// Outside Cr mode the character is "\n", so "a\r\nb" goes out as "a\r\n" and then "b". In
		// Cr mode "\n" is ordinary text.
		if (*p == lineEnd)
		{
			writeSegment(segment, int32_t(p + 1 - segment));
			// Set after the write, because writeSegment clears the flag.
			m_atLineStart.store(true, std::memory_order_relaxed);
			segment = p + 1;
		}
	}
	// Text after the last line end leaves its line open; the next call continues it without new
	// indentation.
	if (p > segment)
		writeSegment(segment, int32_t(p - segment));
}

void OutputStream::put(wchar_t character)
{
	writeSegment(&character, 1);
	if (character == lineEndCharacter())
		m_atLineStart.store(true, std::memory_order_relaxed);
}

void OutputStream::writeIndent()
{
	static const wchar_t tabs[MaxIndent] = {
		L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t',
		L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t',
		L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t',
		L'\t', L'\t', L'\t', L'\t', L'\t', L'\t', L'\t'
	};
	const int32_t indent = getIndent();
	if (m_buffer && indent > 0)
		m_buffer->write(tabs, indent);
}

void OutputStream::writeSegment(const wchar_t* characters, int32_t count)
{
	if (m_atLineStart.load(std::memory_order_relaxed))
	{
		// A line holding nothing but its line end is indented too.
		writeIndent();
		m_atLineStart.store(false, std::memory_order_relaxed);
	}
	// The buffer's result is not checked: a failing sink loses text silently.
	if (m_buffer)
		m_buffer->write(characters, count);
}

OutputStream& OutputStream::operator<<(const std::wstring& text)
{
	puts(text.c_str());
	return *this;
}

OutputStream& OutputStream::operator<<(const wchar_t* text)
{
	puts(text);
	return *this;
}

OutputStream& OutputStream::operator<<(wchar_t character)
{
	put(character);
	return *this;
}

OutputStream& OutputStream::operator<<(int8_t value)
{
	// Written as a character, not as digits: 65 gives "A". The 16-bit steps turn -1 into 65535.
	put(wchar_t(uint16_t(int16_t(value))));
	return *this;
}

OutputStream& OutputStream::operator<<(uint8_t value)
{
	put(wchar_t(value));
	return *this;
}

OutputStream& OutputStream::operator<<(int16_t value)
{
	core::FormatBuffer buffer;
	puts(core::formatInt16(buffer, value));
	return *this;
}

OutputStream& OutputStream::operator<<(uint16_t value)
{
	core::FormatBuffer buffer;
	puts(core::formatUInt16(buffer, value));
	return *this;
}

OutputStream& OutputStream::operator<<(int32_t value)
{
	core::FormatBuffer buffer;
	puts(core::formatInt32(buffer, value));
	return *this;
}

OutputStream& OutputStream::operator<<(uint32_t value)
{
	core::FormatBuffer buffer;
	puts(core::formatUInt32(buffer, value));
	return *this;
}

OutputStream& OutputStream::operator<<(int64_t value)
{
	core::FormatBuffer buffer;
	puts(core::formatInt64(buffer, value));
	return *this;
}

OutputStream& OutputStream::operator<<(uint64_t value)
{
	core::FormatBuffer buffer;
	puts(core::formatUInt64(buffer, value));
	return *this;
}

OutputStream& OutputStream::operator<<(float value)
{
	core::FormatBuffer buffer;
	puts(core::formatFloat(m_decimals, buffer, value));
	return *this;
}

OutputStream& OutputStream::operator<<(double value)
{
	core::FormatBuffer buffer;
	puts(core::formatDouble(m_decimals, buffer, value));
	return *this;
}

OutputStream& Endl(OutputStream& stream)
{
	switch (stream.getLineEnd())
	{
	case OutputStream::LineEndCr:
		stream.put(L'\r');
		break;
	case OutputStream::LineEndLf:
		stream.put(L'\n');
		break;
	default:
		// Passed as one text, so both characters reach the buffer in a single write.
		stream.puts(L"\r\n");
		break;
	}
	return stream;
}

OutputStream& IncreaseIndent(OutputStream& stream)
{
	stream.increaseIndent();
	return stream;
}

OutputStream& DecreaseIndent(OutputStream& stream)
{
	stream.decreaseIndent();
	return stream;
}

}
