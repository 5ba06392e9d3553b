#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace korvane::core
{

/*! Finds one pattern in texts, code unit by code unit, in time linear in the text and the pattern
 * (Knuth, Morris and Pratt): std::wstring_view::find may take their product, when a long pattern
 * almost matches all along a long text. Successive finds that each start after the last match,
 * as a split makes them, walk the text once in all. Keeps a view of the pattern: it must outlive
 * the search.
 */
class TextSearch
{
public:
	static constexpr size_t npos = std::wstring_view::npos;

	explicit TextSearch(std::wstring_view pattern);

	/*! The first position at or after `from` where the pattern starts in the text; npos when there
	 * is none. An empty pattern is found at `from` itself while that lies within the text or at its end.
	 */
	size_t find(std::wstring_view text, size_t from = 0) const;

private:
	std::wstring_view m_pattern;
	//! For each length n of a prefix of the pattern, that of its longest proper prefix that is also its suffix, at n - 1.
	std::vector<size_t> m_borders;
};

}
