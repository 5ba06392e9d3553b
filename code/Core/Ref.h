#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace korvane
{

template <typename T> class RefSlot;

// Holds one reference to a reference-counted object (anything with addReference and release).
// A non-null held pointer owns exactly one reference.
template <typename T>
class Ref
{
public:
	Ref() noexcept = default;

	Ref(std::nullptr_t) noexcept {}

	Ref(T* object) : m_object(object)
	{
		if (m_object)
			m_object->addReference();
	}

	Ref(const Ref& other) : Ref(other.m_object) {}

	template <typename U> requires std::is_convertible_v<U*, T*>
	Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.ptr())) {}

	Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

	template <typename U> requires std::is_convertible_v<U*, T*>
	Ref(Ref<U>&& other) noexcept : m_object(other.detach()) {}

	// From one slot of a RefArray (see RefArray.h).
	Ref(const RefSlot<T>& slot) : Ref(slot.ptr()) {}

	~Ref()
	{
		if (m_object)
			m_object->release();
	}

	// Add the new reference before releasing the old one, so self-assignment stays safe, and
	// store before releasing: the release may destroy the object that owns this holder.
	Ref& operator=(T* object)
	{
		if (object)
			object->addReference();
		if (T* old = std::exchange(m_object, object))
			old->release();
		return *this;
	}

	Ref& operator=(const Ref& other) { return *this = other.m_object; }

	template <typename U> requires std::is_convertible_v<U*, T*>
	Ref& operator=(const Ref<U>& other) { return *this = static_cast<T*>(other.ptr()); }

	Ref& operator=(Ref&& other) noexcept
	{
		if (this != &other)
		{
			T* old = std::exchange(m_object, std::exchange(other.m_object, nullptr));
			if (old)
				old->release();
		}
		return *this;
	}

	Ref& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

	T* ptr() const noexcept { return m_object; }
	T* operator->() const noexcept { return m_object; }
	T& operator*() const noexcept { return *m_object; }
	operator T*() const noexcept { return m_object; }

	// Gives up the held pointer without releasing it; the caller takes over the reference.
	T* detach() noexcept { return std::exchange(m_object, nullptr); }

private:
	T* m_object = nullptr;
};

}
