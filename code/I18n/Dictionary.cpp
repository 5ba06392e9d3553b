/*
 * Lookups, edits and serialization all work on one ordered map, so a text read from storage is
 * found like one that was set.
 */
#include "I18n/Dictionary.h"

#include "Core/Serialization/MapMember.h"

namespace korvane::i18n
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.i18n.Dictionary", 0, Dictionary, ISerializable)

bool Dictionary::has(const std::wstring& id) const
{
	return m_map.find(id) != m_map.end();
}

bool Dictionary::get(const std::wstring& id, std::wstring& outText) const
{
	auto it = m_map.find(id);
	if (it == m_map.end())
		return false;
	outText = it->second;
	return true;
}

void Dictionary::set(const std::wstring& id, const std::wstring& text)
{
	// Overwrites an existing text; I18N::merge asks has first to avoid that.
	m_map[id] = text;
}

bool Dictionary::serialize(ISerializer& serializer)
{
	return serializer >> MapMember<std::wstring, std::wstring>(L"map", m_map);
}

}
