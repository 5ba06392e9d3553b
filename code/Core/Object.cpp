#include <cstring>
#include "Core/Assert.h"
#include "Core/Memory/ObjectAllocator.h"
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{
namespace
{

// 'KRVN' as one 32-bit constant: little-endian memory reads N, V, R, K.
constexpr uint32_t HeaderTag = (uint32_t('K') << 24) | (uint32_t('R') << 16) | (uint32_t('V') << 8) | uint32_t('N');
constexpr std::size_t HeaderSize = 16;

// Header in front of every object on the object heap. Besides the tag it links the blocks that
// are allocated but whose Object constructor has not run yet on this thread; the constructor
// claims its block from that list and so learns that it lives on the heap, without reading
// memory in front of objects that are not on the heap.
struct BlockHeader
{
	uint32_t tag;
	uint32_t size;
	BlockHeader* nextPending;
};
static_assert(sizeof(BlockHeader) <= HeaderSize);

thread_local BlockHeader* t_pendingBlocks = nullptr;

// Removes the pending block holding `object`; true when there was one.
bool claimPendingBlock(const void* object)
{
	auto* address = static_cast<const uint8_t*>(object);
	for (BlockHeader** link = &t_pendingBlocks; *link; link = &(*link)->nextPending)
	{
		auto* begin = reinterpret_cast<const uint8_t*>(*link) + HeaderSize;
		if (address >= begin && address < begin + (*link)->size)
		{
			*link = (*link)->nextPending;
			return true;
		}
	}
	return false;
}

}

Object::Object() noexcept
	: m_onHeap(t_pendingBlocks && claimPendingBlock(this))
{
}

Object::Object(const Object&) noexcept
	: m_onHeap(t_pendingBlocks && claimPendingBlock(this))
{
}

Object::~Object() = default;

int32_t Object::addReference() const
{
	return m_referenceCount.fetch_add(1, std::memory_order_relaxed);
}

void Object::release() const
{
	// The decrement's own result decides, so exactly one thread deletes.
	if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && m_onHeap)
		delete this;
}

const TypeInfo& Object::getTypeInfo() const
{
	return getClassTypeInfo();
}

const TypeInfo& Object::getClassTypeInfo()
{
	static TypeInfo s_type(L"korvane.Object", sizeof(Object), 0, false, nullptr, nullptr);
	return s_type;
}

namespace
{
const detail::TypeRegistrar s_objectRegistrar(Object::getClassTypeInfo());
}

void* Object::operator new(std::size_t size) noexcept
{
	void* block = core::getObjectAllocator()->alloc(size + HeaderSize, 16, L"Object");
	if (!block)
	{
		core::reportAssertion("header", __FILE__, __LINE__, L"Out of memory");
		return nullptr;
	}
	auto* header = static_cast<BlockHeader*>(block);
	header->tag = HeaderTag;
	header->size = uint32_t(size);
	header->nextPending = t_pendingBlocks;
	t_pendingBlocks = header;
	return static_cast<uint8_t*>(block) + HeaderSize;
}

void Object::operator delete(void* object)
{
	if (!object)
		return;
	// When a constructor failed before the Object part was made, the block is still pending.
	if (t_pendingBlocks)
		claimPendingBlock(object);
	core::getObjectAllocator()->free(static_cast<uint8_t*>(object) - HeaderSize);
}

bool isTypeOf(const TypeInfo& type, const TypeInfo& base)
{
	for (const TypeInfo* t = &type; t; t = t->getBase())
	{
		if (t == &base)
			return true;
	}
	return false;
}

namespace core
{

const wchar_t* getTypeNameOrNull(const Object* object)
{
	return object ? object->getTypeInfo().getName() : L"(null)";
}

}

}
