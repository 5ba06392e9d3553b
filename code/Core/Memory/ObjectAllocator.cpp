#include "Core/Memory/AlignedHeapAllocator.h"
#include "Core/Memory/ObjectAllocator.h"
#include "Core/Memory/SmallBlockAllocator.h"

namespace korvane::core
{

IMemoryAllocator* getObjectAllocator()
{
	// Never released: objects may be freed by static destructors at exit.
	static IMemoryAllocator* s_allocator = []
	{
#if defined(KORVANE_ADDRESS_SANITIZER)
		// The sanitizer sees a freed object only when its block goes back to the system heap,
		// which poisons and quarantines it; the pool would hand the block out again unnoticed.
		IMemoryAllocator* allocator = new AlignedHeapAllocator();
#else
		IMemoryAllocator* allocator = new SmallBlockAllocator(new AlignedHeapAllocator());
#endif
		allocator->addReference();
		return allocator;
	}();
	return s_allocator;
}

}
