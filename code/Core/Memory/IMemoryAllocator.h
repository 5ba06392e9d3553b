#pragma once

#include <atomic>
#include <cstddef>
#include "Core/Object.h"

namespace korvane
{

// Allocator interface. Allocators live on the system heap and are deleted at their last release;
// they have no type record. The tag names the client; the allocators here do not record it.
class IMemoryAllocator : public RefCountedBase
{
public:
	int32_t addReference() const override;

	void release() const override;

	virtual void* alloc(std::size_t size, std::size_t align, const wchar_t* tag) = 0;

	virtual void free(void* ptr) = 0;

private:
	mutable std::atomic<int32_t> m_referenceCount{ 0 };
};

}
