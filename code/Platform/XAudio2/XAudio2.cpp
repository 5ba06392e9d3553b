/*
 * Supplies the COM entry points that create the engine, with the ids they are asked for; the
 * initialisation count affects return values only, so CoCreateInstance() does not depend on it.
 */
#include <atomic>
#include <new>
#include "Platform/XAudio2/Engine.h"
#include "Platform/XAudio2/FailureSwitch.h"
#include "Platform/XAudio2/XAudio2.h"

const GUID KSDATAFORMAT_SUBTYPE_PCM = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };
const CLSID CLSID_XAudio2 = { 0x5A508685, 0xA254, 0x4FBA, { 0x9B, 0x82, 0x9A, 0x24, 0xB0, 0x03, 0x06, 0xAF } };
const IID IID_IXAudio2 = { 0x8BCF1F58, 0x9FE7, 0x4583, { 0x8A, 0xC6, 0xE2, 0xAD, 0xC4, 0x65, 0xC8, 0xBB } };

namespace
{

// COM needs no set-up here; the count only gives the first call S_OK and later ones S_FALSE.
std::atomic<int32_t> s_comInitCount{ 0 };

}

HRESULT CoInitializeEx(void* reserved, DWORD coInit)
{
	return s_comInitCount.fetch_add(1) == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
	// Stops at 0, so an unmatched call cannot make the count negative and turn the next first
	// CoInitializeEx() into S_FALSE.
	int32_t count = s_comInitCount.load();
	while (count > 0 && !s_comInitCount.compare_exchange_weak(count, count - 1))
		;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object)
{
	if (!object)
		return E_POINTER;
	*object = nullptr;
	if (clsid != CLSID_XAudio2 || korvane::xaudio2::takeFailure(korvane::xaudio2::FailurePoint::CreateInstance))
		return REGDB_E_CLASSNOTREG;
	if (outer)
		return E_INVALIDARG;
	auto* engine = new (std::nothrow) korvane::xaudio2::Engine();
	if (!engine)
		return E_OUTOFMEMORY;
	// The caller's reference comes from QueryInterface(); dropping the creating one afterwards
	// frees the engine if the interface was refused.
	const HRESULT hr = engine->QueryInterface(iid, object);
	engine->Release();
	return hr;
}
