#pragma once

#include <cstddef>

namespace korvane
{

/*! A small callable that threads and jobs run. Its storage always comes from the functor pool,
 * so making one never touches the general heap. It holds plain pointers and keeps nothing alive.
 *
 * A functor is released by handing its block back to the pool (FunctorCache::free); no
 * destructor runs, which is why every kind of functor holds only trivially destructible data.
 */
class Functor
{
public:
	virtual void operator()() = 0;

	/*! One block of the pool; the size, at most a block, is not looked at. Null when the pool is
	 * exhausted, in which case the new-expression yields null as well.
	 */
	static void* operator new(std::size_t size) noexcept;

	static void operator delete(void* block) noexcept;

protected:
	Functor() = default;

	// Not virtual, and not for deleting through the base: release goes to the pool.
	~Functor() = default;
};

}
