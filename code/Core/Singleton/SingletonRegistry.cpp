#include <algorithm>
#include "Core/Singleton/SingletonRegistry.h"

namespace korvane
{

SingletonRegistry::~SingletonRegistry()
{
	// Taken out of the list first: a singleton's destructor must not find itself listed.
	std::vector<IRegisteredSingleton*> entries;
	entries.swap(m_entries);
	for (IRegisteredSingleton* entry : entries)
	{
		if (entry)
			entry->destroy();
	}
}

std::recursive_mutex& SingletonRegistry::getCreationLock()
{
	// Never destroyed: singletons may still be asked for while the process exits.
	static std::recursive_mutex* s_lock = new std::recursive_mutex();
	return *s_lock;
}

SingletonRegistry& SingletonRegistry::getInstance()
{
	static SingletonRegistry s_registry;
	return s_registry;
}

void SingletonRegistry::add(IRegisteredSingleton* singleton)
{
	m_entries.push_back(singleton);
}

void SingletonRegistry::addBefore(IRegisteredSingleton* singleton, IRegisteredSingleton* dependency)
{
	auto where = std::find(m_entries.begin(), m_entries.end(), dependency);
	m_entries.insert(where, singleton);
}

void SingletonRegistry::addAfter(IRegisteredSingleton* singleton, IRegisteredSingleton* dependency)
{
	auto where = std::find(m_entries.begin(), m_entries.end(), dependency);
	if (where != m_entries.end())
		++where;
	m_entries.insert(where, singleton);
}

}
