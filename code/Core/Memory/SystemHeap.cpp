/*
 * Wraps malloc, posix_memalign and free; memory from either allocation function may go back
 * through free.
 */
#include <cstdlib>
#include "Core/Memory/SystemHeap.h"

namespace korvane
{

void* SystemHeap::allocate(std::size_t size)
{
	return std::malloc(size);
}

void SystemHeap::deallocate(void* ptr)
{
	std::free(ptr);
}

void* SystemHeap::allocateAligned(std::size_t size, std::size_t align)
{
	if (align < sizeof(void*))
		align = sizeof(void*);
	// A power of two shares no bit with its predecessor: 16 & 15 is 0, 24 & 23 is 16.
	if ((align & (align - 1)) != 0)
		return nullptr;
	void* ptr = nullptr;
	if (posix_memalign(&ptr, align, size > 0 ? size : 1) != 0)
		return nullptr;
	return ptr;
}

void SystemHeap::deallocateAligned(void* ptr)
{
	std::free(ptr);
}

}
