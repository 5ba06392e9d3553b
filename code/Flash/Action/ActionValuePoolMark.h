#pragma once

#include <cstdint>
#include "Flash/Action/ActionValuePool.h"

namespace korvane::flash
{

/*! Gives the pool back to where it stood when the mark was made, on leaving the scope: a call or
 * an event takes its values and hands them back, so that a loop of them does not use the pool up.
 * The values stay in their slots, keeping what they hold alive, until overwritten or flushed.
 */
class ActionValuePoolMark
{
public:
	explicit ActionValuePoolMark(ActionValuePool& pool) : m_pool(pool), m_offset(pool.getOffset()) {}

	~ActionValuePoolMark() { m_pool.setOffset(m_offset); }

	ActionValuePoolMark(const ActionValuePoolMark&) = delete;
	ActionValuePoolMark& operator=(const ActionValuePoolMark&) = delete;

private:
	ActionValuePool& m_pool;
	int32_t m_offset;
};

}
