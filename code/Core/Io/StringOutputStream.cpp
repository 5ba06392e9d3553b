/*
 * Keeps all text written to the stream in a member string, through a buffer object handed to the
 * base class.
 */
#include "Core/Io/StringOutputStream.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.StringOutputStream", StringOutputStream, OutputStream)

StringOutputStream::StringOutputStream()
:	OutputStream(nullptr, LineEndCrLf)
{
	// Set here, not through the base constructor, because m_text is constructed only after the
	// base.
	setBuffer(&m_text);
}

StringOutputStream::~StringOutputStream()
{
	// The buffer is a member: let go of it before it goes.
	setBuffer(nullptr);
}

std::wstring StringOutputStream::str() const
{
	return m_text.m_text;
}

bool StringOutputStream::empty() const
{
	return m_text.m_text.empty();
}

void StringOutputStream::reset()
{
	m_text.m_text.clear();
}

int32_t StringOutputStream::Buffer::write(const wchar_t* characters, int32_t count)
{
	// A negative count would become a huge size_t.
	if (count > 0)
		m_text.append(characters, size_t(count));
	return count;
}

}
