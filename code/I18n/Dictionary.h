#pragma once

#include <map>
#include <string>

#include "Core/Serialization/ISerializable.h"

namespace korvane::i18n
{

//! The texts of one language by text id; an asset, stored as the member "map".
class Dictionary : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool has(const std::wstring& id) const;

	//! Copies the text into `outText`; false, leaving `outText` as it was, when the id has none.
	bool get(const std::wstring& id, std::wstring& outText) const;

	void set(const std::wstring& id, const std::wstring& text);

	const std::map<std::wstring, std::wstring>& getMap() const { return m_map; }

	//! Reading replaces every entry; of two items with one id the later one wins.
	bool serialize(ISerializer& serializer) override;

private:
	std::map<std::wstring, std::wstring> m_map;
};

}
