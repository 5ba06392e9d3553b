#pragma once

#include <string>

#include "Core/Io/OutputStream.h"

namespace korvane
{

//! Collects its text in memory: line end CR LF, indent 0, 6 decimals.
class StringOutputStream : public OutputStream
{
	KORVANE_RTTI_CLASS;

public:
	StringOutputStream();

	~StringOutputStream() override;

	//! The text written so far.
	std::wstring str() const;

	bool empty() const;

	//! Drops the text.
	void reset();

private:
	class Buffer : public IOutputStreamBuffer
	{
	public:
		int32_t write(const wchar_t* characters, int32_t count) override;

		std::wstring m_text;
	};

	// Part of the stream itself, not a heap object of its own.
	Buffer m_text;
};

//! The text `<<` writes for the value (decimal for numbers, 6 decimals for floats).
template <typename T>
std::wstring toString(const T& value)
{
	StringOutputStream ss;
	ss << value;
	return ss.str();
}

}
