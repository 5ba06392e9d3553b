/*
 * Forwards both calls to SystemHeap's aligned functions; the tag is ignored and no state is kept.
 */
#include "Core/Memory/AlignedHeapAllocator.h"
#include "Core/Memory/SystemHeap.h"

namespace korvane
{

void* AlignedHeapAllocator::alloc(std::size_t size, std::size_t align, const wchar_t* tag)
{
	return SystemHeap::allocateAligned(size, align);
}

void AlignedHeapAllocator::free(void* ptr)
{
	SystemHeap::deallocateAligned(ptr);
}

}
