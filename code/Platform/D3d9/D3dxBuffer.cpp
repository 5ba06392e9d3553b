#include "Platform/D3d9/D3dxBuffer.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace korvane::d3d9
{
namespace
{

struct Ranges
{
	// Guards the sizes, which buffers made and released on any thread add and remove.
	std::mutex mutex;
	std::map<std::uintptr_t, std::size_t> sizes; // start address → size
};

// Never destroyed: buffers may still be released while the process ends.
Ranges& ranges()
{
	static Ranges* r = new Ranges();
	return *r;
}

}

D3dxBuffer::D3dxBuffer(std::vector<BYTE> bytes) : m_bytes(std::move(bytes))
{
	if (m_bytes.empty())
		return;
	Ranges& r = ranges();
	std::lock_guard lock(r.mutex);
	r.sizes[reinterpret_cast<std::uintptr_t>(m_bytes.data())] = m_bytes.size();
}

D3dxBuffer::~D3dxBuffer()
{
	if (m_bytes.empty())
		return;
	Ranges& r = ranges();
	std::lock_guard lock(r.mutex);
	r.sizes.erase(reinterpret_cast<std::uintptr_t>(m_bytes.data()));
}

D3dxBuffer* D3dxBuffer::fromText(const std::string& text)
{
	std::vector<BYTE> bytes(text.begin(), text.end());
	bytes.push_back(0);
	return new D3dxBuffer(std::move(bytes));
}

std::size_t D3dxBuffer::bytesFrom(const void* data)
{
	const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(data);
	Ranges& r = ranges();
	std::lock_guard lock(r.mutex);
	auto next = r.sizes.upper_bound(at);
	if (next == r.sizes.begin())
		return SIZE_MAX;
	auto holder = std::prev(next);
	if (at - holder->first >= holder->second)
		return SIZE_MAX;
	return holder->second - (at - holder->first);
}

}
