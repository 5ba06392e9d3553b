/*
 * Holds one run of characters as a tree node and writes it just as held, ahead of any children.
 */
#include "Html/Text.h"

namespace korvane::html
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.html.Text", Text, Node)

Text::Text(const std::wstring& text)
:	m_text(text)
{
}

std::wstring Text::getName() const
{
	return L"#TEXT#";
}

std::wstring Text::getValue() const
{
	return m_text;
}

void Text::writeMarkup(IStream* stream, int32_t depth) const
{
	writeText(stream, m_text);
	writeChildren(stream, depth);
}

}
