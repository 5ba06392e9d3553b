#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "Core/Io/IOutputStreamBuffer.h"

namespace korvane
{

/*! Wide-character text output with an indentation level, a line-end mode and a number of
 * decimals for floating-point values, over an exchangeable buffer. Not locked: one thread
 * writes at a time. The log streams are written by every thread and assemble lines per
 * thread in their buffer; the little state kept here is atomic for their sake, and their
 * buffer is only replaced while no other thread writes.
 */
class OutputStream : public Object
{
	KORVANE_RTTI_CLASS;

public:
	enum LineEnd : int32_t
	{
		LineEndAuto = 0,  //!< Stored as LineEndCrLf.
		LineEndCrLf = 1,
		LineEndCr = 2,
		LineEndLf = 3
	};

	static constexpr int32_t MaxIndent = 37;

	explicit OutputStream(IOutputStreamBuffer* buffer = nullptr, LineEnd lineEnd = LineEndAuto);

	~OutputStream() override;

	OutputStream(const OutputStream&) = delete;
	OutputStream& operator=(const OutputStream&) = delete;

	//! Replaces the sink; without one the stream writes nowhere.
	void setBuffer(IOutputStreamBuffer* buffer);

	IOutputStreamBuffer* getBuffer() const { return m_buffer; }

	void setLineEnd(LineEnd lineEnd);

	LineEnd getLineEnd() const { return m_lineEnd.load(std::memory_order_relaxed); }

	void increaseIndent();

	void decreaseIndent();

	int32_t getIndent() const { return m_indent.load(std::memory_order_relaxed); }

	int32_t getDecimals() const { return m_decimals; }

	//! Writes a zero-terminated text; each line starts with the pending indentation.
	void puts(const wchar_t* text);

	void put(wchar_t character);

	OutputStream& operator<<(OutputStream& (*manipulator)(OutputStream&)) { return manipulator(*this); }

	OutputStream& operator<<(const std::wstring& text);
	OutputStream& operator<<(const wchar_t* text);
	OutputStream& operator<<(wchar_t character);
	OutputStream& operator<<(int8_t value);
	OutputStream& operator<<(uint8_t value);
	OutputStream& operator<<(int16_t value);
	OutputStream& operator<<(uint16_t value);
	OutputStream& operator<<(int32_t value);
	OutputStream& operator<<(uint32_t value);
	OutputStream& operator<<(int64_t value);
	OutputStream& operator<<(uint64_t value);
	OutputStream& operator<<(float value);
	OutputStream& operator<<(double value);

	// Narrow text has no place here; convert it through the encodings first.
	OutputStream& operator<<(char) = delete;
	OutputStream& operator<<(const char*) = delete;

private:
	Ref<IOutputStreamBuffer> m_buffer;
	std::atomic<LineEnd> m_lineEnd;
	std::atomic<int32_t> m_indent = 0;
	int32_t m_decimals = 6;
	std::atomic<bool> m_atLineStart = false;

	wchar_t lineEndCharacter() const { return getLineEnd() == LineEndCr ? L'\r' : L'\n'; }

	void writeIndent();

	void writeSegment(const wchar_t* characters, int32_t count);
};

//! Writes the stream's line end.
OutputStream& Endl(OutputStream& stream);

OutputStream& IncreaseIndent(OutputStream& stream);

OutputStream& DecreaseIndent(OutputStream& stream);

}
