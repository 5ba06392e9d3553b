#include "Render/ParameterHandle.h"

#include <map>
#include <mutex>

namespace korvane::render
{

// Loader threads make programs while renderers resolve their handles: the registry guards itself.
int32_t getParameterHandle(const std::wstring& name)
{
	static std::mutex mutex;
	static std::map<std::wstring, int32_t> handles;
	static int32_t nextHandle = 1;
	std::lock_guard lock(mutex);
	auto it = handles.find(name);
	if (it != handles.end())
		return it->second;
	handles.emplace(name, nextHandle);
	return nextHandle++;
}

}
