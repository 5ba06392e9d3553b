#pragma once

#include "Core/Memory/IMemoryAllocator.h"

// 1 in AddressSanitizer builds, where objects come from the system heap alone.
#if defined(__SANITIZE_ADDRESS__)
#	define KORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#	if __has_feature(address_sanitizer)
#		define KORVANE_ADDRESS_SANITIZER 1
#	endif
#endif

namespace korvane::core
{

// The allocator behind the object heap: a small-block allocator over the aligned system heap,
// made on first use and never destroyed.
IMemoryAllocator* getObjectAllocator();

}
