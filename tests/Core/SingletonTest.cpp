/*
 * Checks the order in which a registry destroys its singletons and that racing threads create only
 * one. The registry keeps a list: add appends, addBefore and addAfter place an entry next to
 * another, and destruction runs from front to back. Most tests record the destroyed names in
 * g_destroyed; the process-wide registry is watched through the error output of a child process,
 * since it is destroyed only at exit.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Core/Singleton/SingletonRegistry.h"

using namespace korvane;

namespace
{

std::vector<std::string> g_destroyed;

class Named : public IRegisteredSingleton
{
public:
	explicit Named(std::string name) : m_name(std::move(name)) {}
	~Named() override { g_destroyed.push_back(m_name); }
	// The registry ends an entry through destroy, so whatever is added has to come from new.
	void destroy() override { delete this; }

private:
	std::string m_name;
};

// Stand-ins for the foundation's singletons, wired together the way those are: the job manager
// uses the system services and the thread manager; the functor pool exists before the job
// manager and is destroyed after it.
struct Services
{
	// Has to be set before the first getter is called. Each getter creates its object on the first
	// call, registers it and answers the same pointer from then on.
	SingletonRegistry* registry = nullptr;
	Named* osServices = nullptr;
	Named* threadManager = nullptr;
	Named* fileSystem = nullptr;
	Named* jobManager = nullptr;
	Named* functorPool = nullptr;

	Named* getOsServices()
	{
		if (!osServices)
		{
			osServices = new Named("OsServices");
			registry->add(osServices);
		}
		return osServices;
	}

	Named* getThreadManager()
	{
		if (!threadManager)
		{
			threadManager = new Named("ThreadManager");
			registry->add(threadManager);
		}
		return threadManager;
	}

	Named* getFileSystem()
	{
		if (!fileSystem)
		{
			fileSystem = new Named("FileSystem");
			registry->add(fileSystem);
		}
		return fileSystem;
	}

	Named* getJobManager()
	{
		if (!jobManager)
		{
			// Its constructor asks for the processor count, then makes its workers.
			getOsServices();
			// Needed before the registration below: it sets threadManager, the entry that the job
			// manager is placed in front of.
			getThreadManager();
			jobManager = new Named("JobManager");
			registry->addBefore(jobManager, threadManager);
		}
		return jobManager;
	}

	Named* getFunctorPool()
	{
		if (!functorPool)
		{
			// The pool is made first but registered last, because its place in the list depends on
			// the job manager, which may not exist yet.
			functorPool = new Named("FunctorPool");
			getJobManager();
			registry->addAfter(functorPool, jobManager);
		}
		return functorPool;
	}
};

std::vector<std::string> destroyOrder(const std::function<void(Services&)>& use)
{
	g_destroyed.clear();
	{
		// The end of this scope destroys the registry and with it the entries, which fills
		// g_destroyed. Services holds plain pointers and deletes nothing itself.
		SingletonRegistry registry;
		Services services;
		services.registry = &registry;
		use(services);
	}
	return g_destroyed;
}

}

TEST(Singleton, FunctorPoolFirst)
{
	// The list grows as OsServices; then ThreadManager at the end; JobManager in front of
	// ThreadManager; and FunctorPool right behind JobManager.
	EXPECT_EQ(destroyOrder([](Services& s) { s.getFunctorPool(); }),
		(std::vector<std::string>{ "OsServices", "JobManager", "FunctorPool", "ThreadManager" }));
}

TEST(Singleton, ThreadManagerFileSystemThenFunctorPool)
{
	EXPECT_EQ(destroyOrder([](Services& s) {
		// ThreadManager and FileSystem are already listed, so OsServices is appended as third.
		// JobManager then goes to the front, before ThreadManager, and FunctorPool follows it.
		s.getThreadManager();
		s.getFileSystem();
		s.getFunctorPool();
	}),
		(std::vector<std::string>{ "JobManager", "FunctorPool", "ThreadManager", "FileSystem", "OsServices" }));
}

TEST(Singleton, RegisteredOnceDestroyedOnce)
{
	EXPECT_EQ(destroyOrder([](Services& s) {
		for (int i = 0; i < 3; ++i)
		{
			s.getFileSystem();
			s.getFunctorPool();
			s.getJobManager();
		}
		// The second and third rounds find every pointer set and register nothing, so five entries
		// remain.
		EXPECT_EQ(s.registry->getEntries().size(), 5u);
	}),
		(std::vector<std::string>{ "FileSystem", "OsServices", "JobManager", "FunctorPool", "ThreadManager" }));
}

TEST(Singleton, AddBeforeAndAfterMissingDependencyAppend)
{
	// Never registered, so it may live on the stack. It serves only as a neighbour that the
	// registry cannot find.
	Named absent("absent");
	g_destroyed.clear();
	{
		SingletonRegistry registry;
		Named* a = new Named("A");
		registry.add(a);
		// B and C are appended since their neighbour is missing, giving A, B, C. D then goes
		// before A and E right after it, hence D, A, E, B, C.
		registry.addBefore(new Named("B"), &absent);
		registry.addAfter(new Named("C"), &absent);
		registry.addBefore(new Named("D"), a);
		registry.addAfter(new Named("E"), a);
	}
	EXPECT_EQ(g_destroyed, (std::vector<std::string>{ "D", "A", "E", "B", "C" }));
	g_destroyed.clear();
}

namespace
{

// Reports on stderr because that is the output a death test compares, and g_destroyed of the child
// process is out of the parent's reach. The name is kept as a pointer, so it must outlive the
// object; string literals do.
class Announcing : public IRegisteredSingleton
{
public:
	explicit Announcing(const char* name) : m_name(name) {}
	~Announcing() override { std::fprintf(stderr, "destroyed %s\n", m_name); }
	void destroy() override { delete this; }

private:
	const char* m_name;
};

}

TEST(SingletonDeathTest, ProcessRegistryDestroysInListOrderAtExit)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The statement runs in a child process, so the parent's registry stays untouched. The list
	// becomes last; first, last; then first, middle, last, as front() is "first" by then.
	// std::exit triggers the destruction whose output is matched.
	EXPECT_EXIT(
		{
			SingletonRegistry& registry = SingletonRegistry::getInstance();
			EXPECT_EQ(&SingletonRegistry::getInstance(), &registry);
			auto* last = new Announcing("last");
			registry.add(last);
			registry.addBefore(new Announcing("first"), last);
			registry.addAfter(new Announcing("middle"), registry.getEntries().front());
			std::exit(0);
		},
		testing::ExitedWithCode(0), "destroyed first\ndestroyed middle\ndestroyed last\n");
}

namespace
{

std::atomic<int> s_made = 0;

class Raced : public IRegisteredSingleton
{
public:
	Raced() { ++s_made; }

	void destroy() override { delete this; }
};

std::atomic<Raced*> s_raced = nullptr;

// The maker registers the object as well as creating it. It must therefore run only once, however
// many threads ask; a second run would add a second entry.
Raced& getRaced()
{
	return makeSingleton(s_raced, [] {
		auto* raced = new Raced();
		SingletonRegistry::getInstance().add(raced);
		return raced;
	});
}

}

TEST(Singleton, ThreadsAskingAtOnceGetOneInstance)
{
	std::vector<std::thread> threads;
	std::vector<Raced*> seen(8, nullptr);
	std::atomic<bool> go = false;
	for (size_t i = 0; i < seen.size(); ++i)
	{
		threads.emplace_back([&, i] {
			// The threads spin until all have been started, so that their first calls fall as
			// close together as possible.
			while (!go)
				std::this_thread::yield();
			// Each thread writes only its own element, with i captured by value, so no lock is
			// needed. The results are read after the joins.
			seen[i] = &getRaced();
		});
	}
	go = true;
	for (std::thread& thread : threads)
		thread.join();

	EXPECT_EQ(s_made, 1);
	for (Raced* raced : seen)
		EXPECT_EQ(raced, seen[0]);
}
