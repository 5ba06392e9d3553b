#pragma once

#include <cstdint>
#include <string>
#include "Core/Guid.h"
#include "Core/Thread/IWaitable.h"
#include "Core/Thread/Semaphore.h"

namespace korvane
{

/*! A machine-wide mutex named "Global\" and the text of a GUID: every process of the user (and every
 * Mutex object) made from the same GUID shares it, whatever its environment. It lives in an exclusive
 * lock on a lock file in the user's lock folder (detail::lockFolder), which
 * the system gives back when its holder dies, so a killed holder never blocks the others. The
 * threads of one process that share one object take turns through an in-process lock; the
 * owning thread may take it again (each wait wants one release).
 *
 * Whether the name existed is answered from a presence file on which each Mutex object holds a
 * shared lock for as long as it lives.
 */
class Mutex : public IWaitable
{
public:
	explicit Mutex(const Guid& id);

	~Mutex() override;

	Mutex(const Mutex&) = delete;
	Mutex& operator=(const Mutex&) = delete;

	//! Whether another Mutex of this name, in any process, was alive when this one was made.
	bool existed() const { return m_existed; }

	//! True when the mutex is now held; a holder that died does not count as one.
	bool wait(int32_t timeout = -1) override;

	void release();

	//! "Global\" and the GUID's text.
	const std::wstring& getName() const { return m_name; }

private:
	std::wstring m_name;
	// Guards m_depth and the lock on m_lockFile among this process's threads. Taken through atomics
	// and a condition, which a thread sanitizer follows (it does not see a timed standard mutex taken).
	Semaphore m_localLock;
	int32_t m_depth = 0;
	int m_lockFile = -1;
	int m_presenceFile = -1;
	bool m_existed = false;
};

}
