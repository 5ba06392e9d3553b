#pragma once

#include <atomic>
#include <cstdint>

namespace korvane
{

/*! Counts the scopes of one kind that are open, in any thread: a Scope counts from its construction
 * to its destruction, however either ends. A watcher asks only whether any is open (the stores under
 * way, the main thread's long steps), so the counter is all there is to it.
 */
class ScopeCounter
{
public:
	class Scope
	{
	public:
		explicit Scope(ScopeCounter& counter);

		~Scope();

		Scope(const Scope&) = delete;

		Scope& operator=(const Scope&) = delete;

	private:
		ScopeCounter& m_counter;
	};

	constexpr ScopeCounter() = default;

	ScopeCounter(const ScopeCounter&) = delete;

	ScopeCounter& operator=(const ScopeCounter&) = delete;

	int32_t count() const { return m_count.load(); }

private:
	std::atomic<int32_t> m_count{ 0 };
};

}
