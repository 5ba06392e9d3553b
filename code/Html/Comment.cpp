/*
 * Holds a comment node and writes it back as markup on a line of its own.
 */
#include "Html/Comment.h"

namespace korvane::html
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.html.Comment", Comment, Node)

Comment::Comment(const std::wstring& text)
:	m_text(text)
{
}

std::wstring Comment::getName() const
{
	return L"#COMMENT#";
}

std::wstring Comment::getValue() const
{
	return m_text;
}

void Comment::writeMarkup(IStream* stream, int32_t depth) const
{
	// Document trims the text it loads, so these blanks do not pile up over repeated loading and
	// saving.
	writeText(stream, L"<!-- " + m_text + L" -->\n");
}

}
