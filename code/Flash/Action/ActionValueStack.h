#pragma once

#include <cstdint>
#include <memory>
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

/*! Operand stack of one frame: 32 values from the context's pool. Valid code may push more (an
 * array literal of 40 elements), so a full stack moves to heap storage of twice the room, up to
 * c_maxCount values; pushes beyond that are dropped. A stack whose values could not be taken has
 * no room at all: pushes are dropped and pops give undefined.
 */
class ActionValueStack
{
public:
	static constexpr int32_t c_capacity = 32;

	//! Most values a stack grows to.
	static constexpr int32_t c_maxCount = 65536;

	ActionValueStack() = default;

	ActionValueStack(ActionValue* values) : m_values(values), m_capacity(values ? c_capacity : 0) {}

	ActionValueStack(const ActionValueStack&) = delete;
	ActionValueStack& operator=(const ActionValueStack&) = delete;

	//! Dropped when the stack has no room and cannot grow.
	void push(const ActionValue& value)
	{
		if (m_count < m_capacity || grow())
			m_values[m_count++] = value;
	}

	//! Undefined from an empty stack.
	ActionValue pop()
	{
		if (m_count < 1)
		{
			m_count = 0;
			return ActionValue();
		}
		return m_values[--m_count];
	}

	/*! The slot at count - 1 + offset, to read or overwrite in place. Outside the stack the
	 * result is a scratch value that is undefined again at every such call.
	 */
	ActionValue& top(int32_t offset = 0)
	{
		const int32_t index = m_count - 1 + offset;
		if (!m_values || index < 0 || index >= m_count)
		{
			m_outside = ActionValue();
			return m_outside;
		}
		return m_values[index];
	}

	//! Shortens the stack by count values, never below empty.
	void drop(int32_t count)
	{
		m_count = count >= m_count ? 0 : m_count - (count > 0 ? count : 0);
	}

	int32_t getCount() const { return m_count; }

	//! Values that may still be pushed before pushes are dropped.
	int32_t getRoom() const { return m_values ? c_maxCount - m_count : 0; }

	bool empty() const { return m_count == 0; }

	//! False for a stack that got no values from the pool.
	bool hasRoom() const { return m_values != nullptr; }

private:
	bool grow()
	{
		if (!m_values || m_capacity >= c_maxCount)
			return false;
		const int32_t capacity = m_capacity * 2;
		std::unique_ptr<ActionValue[]> values(new ActionValue[capacity]);
		for (int32_t i = 0; i < m_count; ++i)
			values[i] = std::move(m_values[i]);
		m_heap = std::move(values);
		m_values = m_heap.get();
		m_capacity = capacity;
		return true;
	}

	ActionValue* m_values = nullptr;
	int32_t m_capacity = 0;
	std::unique_ptr<ActionValue[]> m_heap;
	int32_t m_count = 0;
	ActionValue m_outside;
};

}
