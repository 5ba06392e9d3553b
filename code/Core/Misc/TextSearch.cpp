#include "Core/Misc/TextSearch.h"

namespace korvane::core
{

TextSearch::TextSearch(std::wstring_view pattern)
:	m_pattern(pattern)
{
	// A pattern of one code unit is found by the library's scan, which needs no table.
	if (pattern.size() < 2)
		return;
	m_borders.resize(pattern.size());
	m_borders[0] = 0;
	size_t border = 0;
	for (size_t i = 1; i < pattern.size(); ++i)
	{
		while (border > 0 && pattern[i] != pattern[border])
			border = m_borders[border - 1];
		if (pattern[i] == pattern[border])
			++border;
		m_borders[i] = border;
	}
}

size_t TextSearch::find(std::wstring_view text, size_t from) const
{
	const size_t length = m_pattern.size();
	if (from > text.size())
		return npos;
	if (length < 2)
		return length == 0 ? from : text.find(m_pattern[0], from);
	if (text.size() - from < length)
		return npos;

	size_t matched = 0;
	for (size_t i = from; i < text.size(); ++i)
	{
		if (matched == 0)
		{
			// Nothing matched yet: the library's scan finds the first code unit fastest.
			i = text.find(m_pattern[0], i);
			if (i == npos || text.size() - i < length)
				return npos;
		}
		while (matched > 0 && text[i] != m_pattern[matched])
			matched = m_borders[matched - 1];
		if (text[i] == m_pattern[matched])
			++matched;
		if (matched == length)
			return i + 1 - length;
	}
	return npos;
}

}
