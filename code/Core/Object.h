#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Core/Ref.h"

namespace korvane
{

class TypeInfo;

// Innermost base of everything reference counted: objects, instance factories, allocators.
class RefCountedBase
{
public:
	virtual ~RefCountedBase() = default;

	// Returns the count before the increment.
	virtual int32_t addReference() const = 0;

	virtual void release() const = 0;
};

// Root of every class of the object model. Objects made with `new` live on the object heap
// (16-byte header tagged 'KRVN' in front of the object) and are deleted by the release that
// brings their count to zero. Objects on the stack, in static storage or embedded in another
// object are never deleted by reference counting: their owner destroys them.
class Object : public RefCountedBase
{
public:
	Object() noexcept;

	// A copy is a new object: it starts with no references and its own heap flag.
	Object(const Object&) noexcept;

	Object& operator=(const Object&) noexcept { return *this; }

	~Object() override;

	int32_t addReference() const override;

	void release() const override;

	virtual const TypeInfo& getTypeInfo() const;

	static const TypeInfo& getClassTypeInfo();

	int32_t getReferenceCount() const { return m_referenceCount.load(std::memory_order_relaxed); }

	// True when the object heap made this object.
	bool isOnObjectHeap() const { return m_onHeap; }

	// Object heap. Null when memory runs out: `new` then yields null and constructs nothing.
	static void* operator new(std::size_t size) noexcept;
	static void* operator new(std::size_t size, void* place) noexcept { return place; }
	static void operator delete(void* object);
	static void operator delete(void*, void*) noexcept {}

private:
	mutable std::atomic<int32_t> m_referenceCount{ 0 };
	bool m_onHeap = false;
};

// True when `type` is `base` or derives from it.
bool isTypeOf(const TypeInfo& type, const TypeInfo& base);

namespace core
{

// The name in the object's type record, or "(null)".
const wchar_t* getTypeNameOrNull(const Object* object);

}

// The object itself when it is not null and its class is T or derives from T, else null.
template <typename T>
T* checkedCast(Object* object)
{
	if (object && isTypeOf(object->getTypeInfo(), T::getClassTypeInfo()))
		return static_cast<T*>(object);
	return nullptr;
}

template <typename T>
const T* checkedCast(const Object* object)
{
	if (object && isTypeOf(object->getTypeInfo(), T::getClassTypeInfo()))
		return static_cast<const T*>(object);
	return nullptr;
}

template <typename T, typename U>
Ref<T> checkedCast(Ref<U> object)
{
	return Ref<T>(checkedCast<T>(object.ptr()));
}

// Lets the object give up its resources (its class's destroy operation), then releases it and
// clears the holder. An empty holder is left as it is.
template <typename T>
void destroyAndRelease(Ref<T>& object)
{
	if (object)
	{
		object->destroy();
		object = nullptr;
	}
}

}
