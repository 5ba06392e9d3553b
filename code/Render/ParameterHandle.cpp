#include "Render/ParameterHandle.h"

#include <atomic>
#include <map>
#include <mutex>
#include "Core/Singleton/SingletonRegistry.h"

namespace korvane::render
{
namespace
{

/*! The process's names and handles. Made through the singleton registry, so that it outlives
 * every static and thread the engine tears down before the registry, and guarded by its own
 * lock: shaders and programs are made on the loader thread while renderers ask for handles on
 * the main thread.
 */
class ParameterRegistry : public IRegisteredSingleton
{
public:
	static ParameterRegistry& getInstance()
	{
		static std::atomic<ParameterRegistry*> s_instance{ nullptr };
		return makeSingleton(s_instance, [] {
			auto* registry = new ParameterRegistry();
			SingletonRegistry::getInstance().add(registry);
			return registry;
		});
	}

	void destroy() override { delete this; }

	int32_t getHandle(const std::wstring& name)
	{
		std::lock_guard lock(m_lock);
		auto [it, added] = m_handles.try_emplace(name, m_nextHandle);
		if (added)
			++m_nextHandle;
		return it->second;
	}

private:
	// Guards the names and the next handle: the loader thread asks for handles while the main thread does.
	std::mutex m_lock;
	std::map<std::wstring, int32_t> m_handles;
	int32_t m_nextHandle = 1;
};

}

int32_t getParameterHandle(const std::wstring& name)
{
	return ParameterRegistry::getInstance().getHandle(name);
}

}
