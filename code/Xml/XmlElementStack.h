#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvane::xml
{

/*! The elements that the XML object form has entered, from the top-level element down, with
 * each element's index among the earlier siblings of its name. The writer and the reader keep
 * the same stack, so that both give every element the same path, the one a ref attribute names:
 * "/object/value/item[2]" is the third "item" inside "value" inside "object".
 */
class XmlElementStack
{
public:
	//! Pushes a child of the top element (or the top-level element when empty).
	void enter(const wchar_t* name);

	void leave();

	//! Takes the last enter back, as if the element had never been there; its index is given again.
	void cancel();

	bool empty() const { return m_entries.empty(); }

	std::wstring path() const;

private:
	struct Entry
	{
		std::wstring name;
		int32_t index;
		std::map<std::wstring, int32_t> children;
	};

	std::vector<Entry> m_entries;
};

}
