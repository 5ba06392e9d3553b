#pragma once

#include <atomic>
#include <mutex>
#include <vector>
#include "Core/Singleton/IRegisteredSingleton.h"

namespace korvane
{

// Destroys the process's singletons at exit, in list order. A singleton that uses another is
// registered in front of it (addBefore), one that the other uses behind it (addAfter).
//
// A singleton's getInstance makes it through makeSingleton, which registers it:
//     return makeSingleton(s_instance, [] { auto* foo = new Foo(); SingletonRegistry::getInstance().add(foo); return foo; });
class SingletonRegistry
{
public:
	SingletonRegistry() = default;

	// Destroys every entry, first to last.
	~SingletonRegistry();

	SingletonRegistry(const SingletonRegistry&) = delete;
	SingletonRegistry& operator=(const SingletonRegistry&) = delete;

	// The process's registry, made on the first call and destroyed at exit.
	static SingletonRegistry& getInstance();

	void add(IRegisteredSingleton* singleton);

	// Just in front of the first entry equal to `dependency`; at the end when it is not listed.
	void addBefore(IRegisteredSingleton* singleton, IRegisteredSingleton* dependency);

	// Just behind the first entry equal to `dependency`; at the end when it is not listed.
	void addAfter(IRegisteredSingleton* singleton, IRegisteredSingleton* dependency);

	const std::vector<IRegisteredSingleton*>& getEntries() const { return m_entries; }

	/*! Held while a singleton is made and registered, so that threads asking for one at the
	 * same time get the same object. Recursive: making one singleton may make those it uses.
	 */
	static std::recursive_mutex& getCreationLock();

private:
	std::vector<IRegisteredSingleton*> m_entries;
};

/*! The instance, made by `make` (which also registers it) on the first call from any thread.
 * `make` may publish the instance itself before it returns (a singleton whose dependencies ask
 * for it while they are made); the pointer it returns is stored either way.
 */
template <typename T, typename Make>
T& makeSingleton(std::atomic<T*>& instance, Make make)
{
	if (T* existing = instance.load(std::memory_order_acquire))
		return *existing;
	std::lock_guard<std::recursive_mutex> lock(SingletonRegistry::getCreationLock());
	if (T* existing = instance.load(std::memory_order_acquire))
		return *existing;
	T* made = make();
	instance.store(made, std::memory_order_release);
	return *made;
}

}
