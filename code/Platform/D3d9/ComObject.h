#pragma once

// Reference counting for the layer's COM-style objects: the object deletes
// itself when the last reference is released.

#include "Core/Misc/ComRef.h"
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

// The layer's holder of its objects is the foundation's COM reference.
template <class T>
using ComPtr = ComRef<T>;

}
