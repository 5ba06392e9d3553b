/*
 * Implements an event query on a sync handle that the device creates, polls and finally deletes;
 * the query itself only stores the handle and translates flags and results.
 */
#pragma once

#include "Platform/D3d9/DeviceChild.h"

namespace korvane::d3d9
{

// An event query: a fence issued into the command stream.
class Query final : public DeviceChild<IDirect3DQuery9>
{
public:
	explicit Query(Device* device) : DeviceChild(device, false) {}
	~Query() override
	{
		if (m_sync)
			device().deleteLater(Device::GlKind::Sync, m_sync);
	}

	D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_EVENT; }
	DWORD GetDataSize() override { return sizeof(BOOL); }

	HRESULT Issue(DWORD flags) override
	{
		if (!(flags & D3DISSUE_END))
			return D3DERR_INVALIDCALL;
		return device().issueQuery(m_sync);
	}

	HRESULT GetData(void* data, DWORD size, DWORD flags) override
	{
		// A query that was never issued holds no handle and counts as already signalled.
		HRESULT hr = m_sync ? device().pollQuery(m_sync, (flags & D3DGETDATA_FLUSH) != 0) : S_OK;
		if (hr == S_OK && data && size >= sizeof(BOOL))
			*static_cast<BOOL*>(data) = TRUE;
		return hr;
	}

private:
	std::uintptr_t m_sync = 0;
};

}
