#pragma once

#include "Platform/D3d9/ComObject.h"
#include "Platform/D3d9/Device.h"

namespace korvane::d3d9
{

// Base of the objects a device makes: each keeps its device alive, and those
// in the default pool are counted, since a Reset needs them all released.
template <class Interface>
class DeviceChild : public ComObject<Interface>
{
public:
	HRESULT GetDevice(IDirect3DDevice9** device) override
	{
		if (!device)
			return D3DERR_INVALIDCALL;
		m_device->AddRef();
		*device = m_device;
		return D3D_OK;
	}

	Device& device() const { return *m_device; }

protected:
	DeviceChild(Device* device, bool countsForReset) : m_device(device), m_countsForReset(countsForReset)
	{
		m_device->addInternalReference();
		if (m_countsForReset)
			m_device->defaultPoolObjectCreated();
	}

	~DeviceChild() override
	{
		if (m_countsForReset)
			m_device->defaultPoolObjectDestroyed();
		m_device->releaseInternalReference();
	}

private:
	Device* m_device;
	bool m_countsForReset;
};

}
