#pragma once

#include <cstdint>
#include <vector>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/MemoryCharge.h"

namespace korvane::flash
{

/*! Constant pool installed by a ConstantPool action: pointers to the zero-terminated strings
 * inside the action's data. Nothing is copied; the dictionary holds the owner of the code block
 * (when the frame names one), so the strings live as long as the dictionary.
 *
 * Each execution of the action makes one, which every function defined under it keeps: its table
 * counts against the memory of the movie whose code made it while it lives (ActionContext::c_maxMemory).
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

	//! Bytes the dictionary made from this action data counts, at most.
	static uint64_t bytesFor(const uint8_t* data, uint32_t size);

	//! Bytes it counts against its movie.
	uint64_t getChargedBytes() const { return m_charge.bytes(); }

private:
	Ref<Object> m_codeOwner;
	std::vector<const char*> m_table;
	MemoryCharge m_charge;
};

}
