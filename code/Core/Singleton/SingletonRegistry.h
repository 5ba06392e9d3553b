#pragma once

#include <vector>
#include "Core/Singleton/IRegisteredSingleton.h"

namespace korvane
{

// Destroys the process's singletons at exit, in list order. A singleton that uses another is
// registered in front of it (addBefore), one that the other uses behind it (addAfter).
//
// The pattern of a singleton's getInstance:
//     if (!s_instance) { s_instance = new Foo(); SingletonRegistry::getInstance().add(s_instance); }
//     return s_instance;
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

private:
	std::vector<IRegisteredSingleton*> m_entries;
};

}
