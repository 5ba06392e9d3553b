#pragma once

#include <cstddef>

namespace korvane
{

// Plain functions over the system heap. Null on failure; null is ignored when freeing.
struct SystemHeap
{
	static void* allocate(std::size_t size);

	static void deallocate(void* ptr);

	// The alignment is raised to at least the size of a pointer and must be a power of two.
	static void* allocateAligned(std::size_t size, std::size_t align);

	static void deallocateAligned(void* ptr);
};

}
