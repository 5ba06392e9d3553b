/*
 * Builds a group of colour targets and an optional depth-stencil surface from one stored
 * description, and rebuilds them whenever the device is reset. Creation and reset both go through
 * createTargets, which settles every format before it makes the first target; destruction and
 * device loss both go through releaseTargets. The set joins the resource manager in its
 * constructor and leaves it in destroy. Between a loss and the next reset the target list is
 * empty, so index lookups give null and reads fail.
 */
#include "Render/Dx9/Win32/RenderTargetSetWin32.h"

#include <cstring>
#include "Core/Log/Log.h"
#include "Render/Dx9/ResourceManagerDx9.h"
#include "Render/Dx9/TypesDx9.h"
#include "Render/Dx9/Win32/RenderTargetWin32.h"

namespace korvane::render
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.render.RenderTargetSetWin32", RenderTargetSetWin32, RenderTargetSet)

RenderTargetSetWin32::RenderTargetSetWin32(ResourceManagerDx9* resourceManager, DeviceStateCache* stateCache)
	: m_resourceManager(resourceManager)
	, m_stateCache(stateCache)
{
	m_resourceManager->add(this);
}

RenderTargetSetWin32::~RenderTargetSetWin32()
{
	destroy();
}

bool RenderTargetSetWin32::create(IDirect3DDevice9* device, const RenderTargetSetCreateDesc& desc)
{
	// The description is kept because resetDevice gets only a device and must rebuild everything
	// from it.
	m_desc = desc;
	m_device = device;
	// The results are HRESULT values, where failures are negative, so zero and above mean success.
	return createTargets() >= 0;
}

// Runs for the first creation and again after each reset. It returns at the first failure with a
// negative code, having logged the reason in most cases, and does not undo what was already made;
// releaseTargets does that.
int32_t RenderTargetSetWin32::createTargets()
{
	// Eight is the size of the formats array below. A count of 0 passes and gives a set without
	// colour targets.
	if (m_desc.count < 0 || m_desc.count > 8)
	{
		log::error << L"Render target create failed; Invalid number of targets" << Endl;
		return D3DERR_INVALIDCALL;
	}

	ComRef<IDirect3D9> direct3D;
	HRESULT hr = m_device->GetDirect3D(direct3D.getAssignable());
	if (FAILED(hr))
	{
		log::error << L"Render target create failed; Unable to get D3D object" << Endl;
		return hr;
	}
	// The capabilities supply the adapter and device type that the support checks below ask about.
	D3DCAPS9 caps;
	std::memset(&caps, 0, sizeof(caps));
	hr = m_device->GetDeviceCaps(&caps);
	if (FAILED(hr))
	{
		log::error << L"Render target create failed; Unable to get device capabilities" << Endl;
		return hr;
	}
	D3DDISPLAYMODE displayMode;
	hr = m_device->GetDisplayMode(0, &displayMode);
	if (FAILED(hr))
	{
		log::error << L"Render target create failed; Unable to get current display mode" << Endl;
		return hr;
	}

	D3DFORMAT formats[8];
	for (int32_t i = 0; i < m_desc.count; ++i)
	{
		D3DFORMAT format = getD3dFormat(m_desc.targets[i]);
		// L8 is never tried as a target format; A8R8G8B8 takes its place before the first support
		// check.
		if (format == D3DFMT_L8)
			format = D3DFMT_A8R8G8B8;
		// Walks the fallback chain until the device accepts a format as a render target, and gives
		// up when getRenderTargetFallback has nothing further to offer. The format used can
		// therefore differ from the one in the description.
		while (FAILED(direct3D->CheckDeviceFormat(caps.AdapterOrdinal, caps.DeviceType, displayMode.Format, D3DUSAGE_RENDERTARGET,
			D3DRTYPE_SURFACE, format)))
		{
			D3DFORMAT fallback = getRenderTargetFallback(format);
			if (fallback == D3DFMT_UNKNOWN)
			{
				log::error << L"Render target create failed; Device doesn't support target format \"" << getD3dFormatName(format) << L"\""
						   << Endl;
				return D3DERR_NOTAVAILABLE;
			}
			log::debug << L"Render target create warning; Device doesn't support target format \"" << getD3dFormatName(format)
					   << L"\"; trying with \"" << getD3dFormatName(fallback) << L"\"" << Endl;
			format = fallback;
		}
		formats[i] = format;
	}

	// Multisampling is checked against the formats left after fallback, since those are the ones
	// created. One unsupported format fails the whole set.
	const D3DMULTISAMPLE_TYPE multiSample = getD3dMultiSample(m_desc.multiSample);
	if (m_desc.multiSample != 0)
	{
		for (int32_t i = 0; i < m_desc.count; ++i)
		{
			hr = direct3D->CheckDeviceMultiSampleType(caps.AdapterOrdinal, caps.DeviceType, formats[i], TRUE, multiSample, nullptr);
			if (FAILED(hr))
			{
				log::error << L"Render target create failed; Device doesn't support MSAA on target format \""
						   << getD3dFormatName(formats[i]) << L"\"" << Endl;
				return hr;
			}
		}
	}

	m_colorTargets.resize(uint32_t(m_desc.count));
	for (int32_t i = 0; i < m_desc.count; ++i)
	{
		Ref<RenderTargetWin32> target = new RenderTargetWin32(m_device, m_stateCache);
		m_colorTargets[uint32_t(i)] = target.ptr();
		if (!target->create(m_desc.width, m_desc.height, multiSample, formats[i], m_desc.targets[i]))
			return D3DERR_INVALIDCALL;
	}

	if (m_desc.depthStencil)
	{
		// Tried in order, and the first format found wins: the second number drops from 8 to 4, 1
		// and finally 0, while the first stays at 16.
		static const uint32_t c_bits[][2] = { { 16, 8 }, { 16, 4 }, { 16, 1 }, { 16, 0 } };
		D3DFORMAT depthFormat = D3DFMT_UNKNOWN;
		for (const auto& bits : c_bits)
		{
			depthFormat = findDepthStencilFormat(direct3D, bits[0], bits[1], displayMode.Format);
			if (depthFormat != D3DFMT_UNKNOWN)
				break;
		}
		if (depthFormat == D3DFMT_UNKNOWN)
		{
			log::error << L"Render target create failed; Unable to find any supported depth/stencil buffer format" << Endl;
			return D3DERR_NOTAVAILABLE;
		}
		// The surface shares the size and multisample type of the colour targets, because Direct3D
		// 9 needs both to agree when they are bound together.
		m_depthStencilSurface.release();
		hr = m_device->CreateDepthStencilSurface(UINT(m_desc.width), UINT(m_desc.height), depthFormat, multiSample, 0, TRUE,
			m_depthStencilSurface.getAssignable(), nullptr);
		if (FAILED(hr))
		{
			log::error << L"Render target create failed; Unable to create depth/stencil surface" << Endl;
			return hr;
		}
	}
	return 0;
}

// Frees the targets' device objects explicitly instead of only dropping the references: a texture
// handed out by getColorTexture may keep a target alive, and a device reset fails while
// default-pool resources exist.
void RenderTargetSetWin32::releaseTargets()
{
	for (RenderTargetWin32* target : m_colorTargets)
	{
		if (target)
			target->releaseResources();
	}
	m_colorTargets.clear();
	m_device.release();
	m_depthStencilSurface.release();
}

void RenderTargetSetWin32::destroy()
{
	releaseTargets();
	// The manager pointer doubles as the flag for being registered, so a second call, such as the
	// one from the destructor, does not remove the set twice.
	if (m_resourceManager)
	{
		m_resourceManager->remove(this);
		m_resourceManager = nullptr;
	}
}

Ref<ITexture> RenderTargetSetWin32::getColorTexture(int32_t index) const
{
	return getTarget(index);
}

RenderTargetWin32* RenderTargetSetWin32::getTarget(int32_t index) const
{
	if (index < 0 || uint32_t(index) >= m_colorTargets.size())
		return nullptr;
	return m_colorTargets.begin()[index];
}

// Both indices must name a target; anything else leaves the set as it is.
void RenderTargetSetWin32::swap(int32_t index1, int32_t index2)
{
	if (!getTarget(index1) || !getTarget(index2))
		return;
	// The reference keeps the first target alive while its slot is overwritten. A reset makes the
	// targets in description order again, so a swap does not outlast it.
	Ref<RenderTargetWin32> first = getTarget(index1);
	m_colorTargets[uint32_t(index1)] = getTarget(index2);
	m_colorTargets[uint32_t(index2)] = first.ptr();
}

// Copies one target into memory as tightly packed rows of four bytes per pixel. The buffer must
// hold width * height * 4 bytes: 256 by 128 needs 131072. After a device loss the lookup gives
// null, so the released device is not touched.
bool RenderTargetSetWin32::read(int32_t index, void* buffer) const
{
	RenderTargetWin32* target = getTarget(index);
	if (!target || !target->getRenderSurface() || !buffer)
		return false;

	ComRef<IDirect3DQuery9> query;
	if (SUCCEEDED(m_device->CreateQuery(D3DQUERYTYPE_EVENT, query.getAssignable())) && query)
	{
		// Waits until the GPU has passed the event, flushing queued commands so that it gets
		// there. An error code also ends the loop, as only S_FALSE means pending.
		query->Issue(D3DISSUE_END);
		while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
			;
	}

	ComRef<IDirect3DSurface9> copy;
	if (FAILED(m_device->CreateOffscreenPlainSurface(
			UINT(m_desc.width), UINT(m_desc.height), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, copy.getAssignable(), nullptr)))
		return false;
	if (FAILED(m_device->GetRenderTargetData(target->getRenderSurface(), copy)))
		return false;
	D3DLOCKED_RECT locked;
	if (FAILED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
		return false;
	if (!locked.pBits)
	{
		copy->UnlockRect();
		return false;
	}
	const uint32_t rowBytes = uint32_t(m_desc.width) * 4;
	const auto* from = static_cast<const uint8_t*>(locked.pBits);
	auto* to = static_cast<uint8_t*>(buffer);
	// The surface's pitch may be larger than a row of pixels, so source and destination advance
	// separately. At a width of 100, each row copies 400 bytes even if the pitch is 512.
	for (int32_t row = 0; row < m_desc.height; ++row)
	{
		std::memcpy(to, from, rowBytes);
		to += rowBytes;
		from += locked.Pitch;
	}
	copy->UnlockRect();
	return true;
}

int32_t RenderTargetSetWin32::lostDevice()
{
	releaseTargets();
	m_contentValid = false;
	return 0;
}

int32_t RenderTargetSetWin32::resetDevice(IDirect3DDevice9* device)
{
	m_device = device;
	// A null device leaves the set empty and counts as success.
	if (!m_device)
		return 0;
	return createTargets();
}

}
