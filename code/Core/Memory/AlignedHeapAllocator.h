#pragma once

#include "Core/Memory/IMemoryAllocator.h"

namespace korvane
{

// The system's aligned heap behind the allocator interface.
class AlignedHeapAllocator : public IMemoryAllocator
{
public:
	void* alloc(std::size_t size, std::size_t align, const wchar_t* tag) override;

	void free(void* ptr) override;
};

}
