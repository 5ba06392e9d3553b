#pragma once

// Reference counting for the layer's COM-style objects: the object deletes
// itself when the last reference is released.

#include "Platform/Win32/Win32Types.h"

#include <atomic>

namespace korvane::d3d9
{

// The layer's objects answer only IUnknown; callers never ask for other interfaces.
inline HRESULT queryUnknown(IUnknown* self, REFIID riid, void** object)
{
	if (!object)
		return E_POINTER;
	if (riid == IID_IUnknown)
	{
		self->AddRef();
		*object = self;
		return S_OK;
	}
	*object = nullptr;
	return E_NOINTERFACE;
}

template <class Interface>
class ComObject : public Interface
{
public:
	HRESULT QueryInterface(REFIID riid, void** object) override { return queryUnknown(this, riid, object); }

	ULONG AddRef() override { return ++m_references; }

	ULONG Release() override
	{
		ULONG left = --m_references;
		if (left == 0)
			delete this;
		return left;
	}

protected:
	ComObject() = default;
	~ComObject() override = default;

	ULONG references() const { return m_references; }

private:
	std::atomic<ULONG> m_references { 1 };
};

// Holds one reference to a COM-style object.
template <class T>
class ComPtr
{
public:
	ComPtr() = default;
	ComPtr(T* object) : m_object(object)
	{
		if (m_object)
			m_object->AddRef();
	}
	ComPtr(const ComPtr& other) : ComPtr(other.m_object) {}
	ComPtr& operator=(const ComPtr& other)
	{
		reset(other.m_object);
		return *this;
	}
	~ComPtr() { reset(); }

	void reset(T* object = nullptr)
	{
		if (object)
			object->AddRef();
		T* old = m_object;
		m_object = object;
		if (old)
			old->Release();
	}

	// Takes over a reference that the caller already holds.
	void attach(T* object)
	{
		reset();
		m_object = object;
	}

	T* get() const { return m_object; }
	T* operator->() const { return m_object; }
	explicit operator bool() const { return m_object != nullptr; }

private:
	T* m_object = nullptr;
};

}
