#pragma once

#include <cstdint>
#include <memory>
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

/*! Fixed array of script values handed out in slices: registers, operand stacks and argument
 * lists of one movie's scripts. Nothing is given back one by one; a script-function call rewinds
 * the mark it saved, and the player flushes the whole pool after each movie frame.
 *
 * Handed-out values keep what an earlier user left in them until the flush; callers assign
 * before they read. When the pool runs out, alloc returns null and writes one warning line
 * until the next flush; whoever runs script then stops (isExhausted).
 */
class ActionValuePool
{
public:
	static constexpr int32_t c_poolValueCount = 16384;

	ActionValuePool();

	ActionValuePool(const ActionValuePool&) = delete;
	ActionValuePool& operator=(const ActionValuePool&) = delete;

	//! Count consecutive values (0 gives the current position); null when they do not fit.
	ActionValue* alloc(int32_t count);

	int32_t getOffset() const { return m_next; }

	//! Back to an offset that getOffset gave earlier.
	void setOffset(int32_t offset);

	//! Every value handed out since the last flush becomes undefined; the whole pool is free again.
	void flush();

	//! Flushes the pool and frees its values, for a context that has ended: alloc gives null from then on.
	void discard();

	//! True from a failed alloc until the next flush.
	bool isExhausted() const { return m_exhausted; }

	int32_t getPeak() const { return m_peak; }

private:
	std::unique_ptr<ActionValue[]> m_top;
	int32_t m_next = 0;
	int32_t m_peak = 0;
	bool m_exhausted = false;
};

}
