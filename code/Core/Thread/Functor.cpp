/*
 * Takes functor storage from the process's one FunctorCache and hands it back there.
 */
#include "Core/Thread/Functor.h"
#include "Core/Thread/FunctorCache.h"

namespace korvane
{

void* Functor::operator new(std::size_t size) noexcept
{
	return FunctorCache::getInstance().alloc();
}

void Functor::operator delete(void* block) noexcept
{
	FunctorCache::getInstance().free(block);
}

}
