#pragma once

#include <utility>

namespace korvane
{

// Holds one reference to a COM-style platform interface (anything with AddRef
// and Release), the way Ref holds an Object: copying adds a reference, reset
// and destruction release it. attach takes over a reference the caller
// already owns, such as one a creation call handed out.
template <typename T>
class ComRef
{
public:
	ComRef() noexcept = default;

	ComRef(T* object) noexcept : m_object(object)
	{
		if (m_object)
			m_object->AddRef();
	}

	ComRef(const ComRef& other) noexcept : ComRef(other.m_object) {}

	ComRef(ComRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

	~ComRef() { reset(); }

	ComRef& operator=(const ComRef& other) noexcept
	{
		reset(other.m_object);
		return *this;
	}

	ComRef& operator=(ComRef&& other) noexcept
	{
		if (this != &other)
			attach(std::exchange(other.m_object, nullptr));
		return *this;
	}

	// The new object gets its reference before the old one loses its own.
	void reset(T* object = nullptr) noexcept
	{
		if (object)
			object->AddRef();
		T* old = std::exchange(m_object, object);
		if (old)
			old->Release();
	}

	void release() noexcept { reset(); }

	void attach(T* object) noexcept
	{
		T* old = std::exchange(m_object, object);
		if (old)
			old->Release();
	}

	// Hands the reference to the caller.
	T* detach() noexcept { return std::exchange(m_object, nullptr); }

	// For creation calls that write an interface pointer: the held reference is released first.
	T** getAssignable() noexcept
	{
		reset();
		return &m_object;
	}

	T* get() const noexcept { return m_object; }
	T* operator->() const noexcept { return m_object; }
	operator T*() const noexcept { return m_object; }

private:
	T* m_object = nullptr;
};

}
