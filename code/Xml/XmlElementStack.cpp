/*
 * Tracks the open elements and counts children by name in their parent, so that path can tell
 * siblings of one name apart.
 */
#include "Core/Misc/Format.h"
#include "Xml/XmlElementStack.h"

namespace korvane::xml
{

void XmlElementStack::enter(const wchar_t* name)
{
	int32_t index = 0;
	if (!m_entries.empty())
		index = m_entries.back().children[name]++;
	m_entries.push_back({ name, index, {} });
}

void XmlElementStack::leave()
{
	if (!m_entries.empty())
		m_entries.pop_back();
}

void XmlElementStack::cancel()
{
	if (m_entries.empty())
		return;
	// Taken out before the pop, which destroys the entry that holds it.
	const std::wstring name = std::move(m_entries.back().name);
	m_entries.pop_back();
	if (m_entries.empty())
		return;
	auto& children = m_entries.back().children;
	auto count = children.find(name);
	// After two "item" children, cancelling the second lowers the count to 1, the index it had.
	if (count != children.end() && --count->second <= 0)
		children.erase(count);
}

std::wstring XmlElementStack::path() const
{
	std::wstring path;
	for (const Entry& entry : m_entries)
	{
		path += L'/';
		path += entry.name;
		if (entry.index > 0)
		{
			core::FormatBuffer buffer;
			path += L'[';
			path += core::formatInt32(buffer, entry.index);
			path += L']';
		}
	}
	return path;
}

}
