#pragma once

#include <cstdint>
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

/*! Non-owning view of consecutive values: the arguments of a call, living in the value pool or
 * in the caller's own storage. Reading past the count gives undefined, never a value beyond it.
 */
class ActionValueArray
{
public:
	ActionValueArray() = default;

	ActionValueArray(ActionValue* values, uint32_t count) : m_values(values), m_count(values ? count : 0) {}

	uint32_t size() const { return m_count; }

	ActionValue* data() const { return m_values; }

	const ActionValue& operator[](uint32_t index) const
	{
		return index < m_count ? m_values[index] : ActionValue::undefined();
	}

private:
	ActionValue* m_values = nullptr;
	uint32_t m_count = 0;
};

}
