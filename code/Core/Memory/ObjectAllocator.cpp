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
		IMemoryAllocator* allocator = new SmallBlockAllocator(new AlignedHeapAllocator());
		allocator->addReference();
		return allocator;
	}();
	return s_allocator;
}

}
