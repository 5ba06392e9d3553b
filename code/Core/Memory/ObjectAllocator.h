#pragma once

#include "Core/Memory/IMemoryAllocator.h"

namespace korvane::core
{

// The allocator behind the object heap: a small-block allocator over the aligned system heap,
// made on first use and never destroyed.
IMemoryAllocator* getObjectAllocator();

}
