#pragma once

#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::flash
{

/*! Constant pool installed by a ConstantPool action: pointers to the zero-terminated strings
 * inside the action's data. Nothing is copied; the dictionary holds the owner of the code block
 * (when the frame names one), so the strings live as long as the dictionary.
 */
class ActionDictionary : public Object
{
	KORVANE_RTTI_CLASS;

public:
	ActionDictionary() = default;

	/*! From the action's data: a 16-bit count, then that many zero-terminated strings. Strings
	 * that the data does not hold completely are left out.
	 */
	ActionDictionary(const uint8_t* data, uint32_t size, Object* codeOwner = nullptr);

	void add(const char* text) { m_table.push_back(text); }

	//! Null for an index at or beyond the count.
	const char* get(uint16_t index) const { return index < m_table.size() ? m_table[index] : nullptr; }

	uint32_t size() const { return uint32_t(m_table.size()); }

private:
	Ref<Object> m_codeOwner;
	std::vector<const char*> m_table;
};

}
