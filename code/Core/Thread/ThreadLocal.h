#pragma once

#include <memory>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

/*! One slot of thread-local storage: each thread sees its own pointer, null until that thread
 * sets it. The slot does not own what it points to.
 */
class ThreadLocal : public Object
{
	KORVANE_RTTI_CLASS;

public:
	ThreadLocal();

	~ThreadLocal() override;

	ThreadLocal(const ThreadLocal&) = delete;
	ThreadLocal& operator=(const ThreadLocal&) = delete;

	//! False when the system had no free slot; then get answers null and set does nothing.
	bool isValid() const { return m_key != nullptr; }

	void* get() const;

	void set(void* pointer);

private:
	// The system's key; null when none could be had.
	struct Key;

	std::unique_ptr<Key> m_key;
};

}
