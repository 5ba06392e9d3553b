/*
 * Checks the job queue and its worker threads: start order, waiting, cancelling, joining, forking
 * and shutdown. Jobs wrap functors bound to small recording objects, which the tests read once the
 * job has finished. Where a result depends on timing, HeldWorkers first blocks every worker, so
 * that jobs added later stay in the queue until it lets go. Some tests use the shared manager,
 * others build one with a chosen number of workers.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "Core/Singleton/SingletonRegistry.h"
#include "Core/System/OS.h"
#include "Core/Thread/FunctorCache.h"
#include "Core/Thread/FunctorMember.h"
#include "Core/Thread/Job.h"
#include "Core/Thread/JobManager.h"
#include "Core/Thread/Signal.h"
#include "Core/Thread/Thread.h"
#include "Core/Thread/ThreadManager.h"

using namespace korvane;

namespace
{

// Long enough never to matter on a working machine; short enough that a lost worker fails the
// test instead of hanging it.
const int32_t GenerousWait = 20000;

// Records how often and on which thread a job ran. The count is raised last, so a reader that sees
// it also sees the thread.
class Counter
{
public:
	std::atomic<int> runs{ 0 };
	Thread* thread = nullptr;

	void run()
	{
		thread = ThreadManager::getInstance().getCurrentThread();
		++runs;
	}
};

// Occupies `count` workers of a manager with jobs that hold on until released. Each held job
// keeps its worker, so `count` jobs held at once ran on `count` different workers.
class HeldWorkers
{
public:
	// The object behind one blocking job; its fields are read after release has waited for that
	// job.
	class Holder
	{
	public:
		HeldWorkers* group = nullptr;
		Thread* thread = nullptr;
		// Stays false when the wait below runs into its time limit, which tells a real release
		// from a timeout.
		bool released = false;

		void run()
		{
			thread = ThreadManager::getInstance().getCurrentThread();
			// The increment gives each holder its own number, so exactly one of them reaches the
			// total and sets the signal. The total is fixed before the first job is queued.
			if (++group->m_arrived == int32_t(group->m_holders.size()))
				group->m_allArrived.set();
			released = group->m_release.wait(GenerousWait);
		}
	};

	// Count must not exceed the manager's free workers, or the last holders never start and
	// allHeld fails after its limit. The holders are sized once and never grow, because the
	// functors and the running jobs keep pointers to them.
	HeldWorkers(JobManager& manager, int32_t count)
		: m_holders(size_t(count))
		, m_jobs(new Job[size_t(count)])
	{
		for (int32_t i = 0; i < count; ++i)
		{
			m_holders[i].group = this;
			m_jobs[i] = bindFunctor(&m_holders[i], &Holder::run);
			manager.add(m_jobs[i]);
		}
	}

	// Running jobs use the signals and holders of this object, so it may not go before they end,
	// even when a failed assertion leaves a test early. After an explicit release this second one
	// finds the jobs finished.
	~HeldWorkers() { release(); }

	//! True once every holder runs.
	bool allHeld() { return m_allArrived.wait(GenerousWait); }

	//! Lets the holders go and waits for them.
	void release()
	{
		// One set must let all holders through, so the signal has to stay set after waking the
		// first.
		m_release.set();
		for (size_t i = 0; i < m_holders.size(); ++i)
			m_jobs[i].wait(-1);
	}

	const std::vector<Holder>& holders() const { return m_holders; }

private:
	std::vector<Holder> m_holders;
	std::unique_ptr<Job[]> m_jobs;
	std::atomic<int32_t> m_arrived{ 0 };
	Signal m_allArrived;
	Signal m_release;
};

// Records the order in which jobs start.
class Starter
{
public:
	// The job's place in the order of adding; it is written to the slot for the place in which the
	// job really started.
	int32_t index = 0;
	std::atomic<int32_t>* next = nullptr;
	std::vector<int32_t>* order = nullptr;
	int runs = 0;

	void run()
	{
		// fetch_add hands every start a different slot, so jobs on several threads would not write
		// the same element. The vector must already have a slot for each job.
		++runs;
		(*order)[size_t(next->fetch_add(1))] = index;
	}
};

int32_t processors()
{
	return JobManager::getUsableProcessorCount();
}

}

TEST(JobManager, HasOneNamedWorkerPerProcessor)
{
	JobManager& manager = JobManager::getInstance();
	const int32_t count = processors();

	// Holding as many jobs as there are processors forces each onto a worker of its own; with
	// short jobs one quick worker could take several.
	HeldWorkers held(manager, count);
	ASSERT_TRUE(held.allHeld()) << "not every worker took a job";
	// Waits for the jobs to end, as the fields read below are still being written until then.
	held.release();

	std::set<std::wstring> names;
	std::set<Thread*> threads;
	for (const HeldWorkers::Holder& holder : held.holders())
	{
		ASSERT_NE(holder.thread, nullptr);
		EXPECT_TRUE(holder.released);
		threads.insert(holder.thread);
		names.insert(holder.thread->getName());
		const std::wstring prefix = L"Job worker thread ";
		ASSERT_EQ(holder.thread->getName().compare(0, prefix.size(), prefix), 0);
		const int32_t index = std::stoi(holder.thread->getName().substr(prefix.size()));
		// Cores are numbered one above the name: "Job worker thread 0" reports core 1.
		EXPECT_EQ(holder.thread->getHardwareCore(), index + 1);
	}
	EXPECT_EQ(int32_t(threads.size()), count);
	// Comparing whole sets also catches a gap or a repeat in the numbering, which the prefix check
	// would miss.
	std::set<std::wstring> expected;
	for (int32_t i = 0; i < count; ++i)
		expected.insert(L"Job worker thread " + std::to_wstring(i));
	EXPECT_EQ(names, expected);
}

TEST(JobManager, RunsManySmallJobsToCompletion)
{
	const int Count = 2000;
	JobManager& manager = JobManager::getInstance();
	// Created at full size, since each functor keeps a pointer to its counter and growth would
	// move them.
	std::vector<Counter> counters(Count);
	std::unique_ptr<Job[]> jobs(new Job[Count]);
	for (int i = 0; i < Count; ++i)
	{
		jobs[i] = bindFunctor(&counters[i], &Counter::run);
		manager.add(jobs[i]);
	}
	for (int i = 0; i < Count; ++i)
	{
		EXPECT_TRUE(jobs[i].wait(-1));
		EXPECT_TRUE(jobs[i].isFinished());
		// Waiting returned only after the job ran, and it ran once, on a worker.
		ASSERT_EQ(counters[i].runs.load(), 1) << i;
		ASSERT_NE(counters[i].thread->getName(), L"Base") << i;
	}
}

TEST(JobManager, JobMayQueueFurtherJobs)
{
	class Spawner
	{
	public:
		Counter inner;
		Job innerJob;

		void run()
		{
			innerJob = bindFunctor(&inner, &Counter::run);
			JobManager::getInstance().add(innerJob);
		}
	};

	Spawner spawner;
	Job outer(bindFunctor(&spawner, &Spawner::run));
	JobManager::getInstance().add(outer);
	// The order of the waits matters. The inner job is assigned and queued on the worker, and a
	// job not yet queued counts as finished, so waiting for it first could return before it ever
	// ran.
	outer.wait(-1);
	spawner.innerJob.wait(-1);
	EXPECT_EQ(spawner.inner.runs.load(), 1);
}

TEST(JobManager, TenJobsQueuedWhileWorkersAreBusyEachRunOnce)
{
	JobManager& manager = JobManager::getInstance();
	const int32_t count = processors();

	// With every worker held, the ten jobs can only sit in the queue, which makes the unfinished
	// checks below independent of timing.
	HeldWorkers held(manager, count);
	ASSERT_TRUE(held.allHeld());

	Counter counters[10];
	Job jobs[10];
	for (int i = 0; i < 10; ++i)
	{
		jobs[i] = bindFunctor(&counters[i], &Counter::run);
		manager.add(jobs[i]);
	}
	for (int i = 0; i < 10; ++i)
		EXPECT_FALSE(jobs[i].isFinished()) << "no worker is free to run job " << i;

	held.release();
	for (int i = 0; i < 10; ++i)
	{
		jobs[i].wait(-1);
		EXPECT_EQ(counters[i].runs.load(), 1) << i;
	}
}

TEST(JobManager, CancelTakesOnlyAJobThatNoWorkerStarted)
{
	JobManager& manager = JobManager::getInstance();
	HeldWorkers held(manager, processors());
	ASSERT_TRUE(held.allHeld());

	Counter counters[3];
	Job jobs[3];
	for (int i = 0; i < 3; ++i)
	{
		jobs[i] = bindFunctor(&counters[i], &Counter::run);
		manager.add(jobs[i]);
	}
	// Cancelling takes the job out of the queue and marks it finished although it never ran. It
	// keeps its functor, and a second cancel finds nothing left to take. The jobs on either side
	// stay queued and run later.
	EXPECT_TRUE(manager.cancel(jobs[1]));
	EXPECT_TRUE(jobs[1].isFinished());
	EXPECT_NE(jobs[1].getFunctor(), nullptr);
	EXPECT_FALSE(manager.cancel(jobs[1]));
	EXPECT_FALSE(jobs[0].isFinished());

	held.release();
	jobs[0].wait(-1);
	jobs[2].wait(-1);
	EXPECT_EQ(counters[0].runs.load(), 1);
	EXPECT_EQ(counters[1].runs.load(), 0);
	EXPECT_EQ(counters[2].runs.load(), 1);
	// Run or never queued: nothing to take.
	EXPECT_FALSE(manager.cancel(jobs[0]));
	Job idle;
	EXPECT_FALSE(manager.cancel(idle));
}

TEST(JobManager, JobsStartInQueueOrder)
{
	// With a single worker the start order is the queue's order, to the job.
	JobManager manager(1);

	HeldWorkers held(manager, 1);
	// The only worker must be busy before the first of the ten is added, or it could start on them
	// while the queue is still being filled.
	ASSERT_TRUE(held.allHeld());

	std::atomic<int32_t> next{ 0 };
	// Filled with -1, which is no job's index, so a slot that no job wrote stands out.
	std::vector<int32_t> order(10, -1);
	Starter starters[10];
	Job jobs[10];
	for (int32_t i = 0; i < 10; ++i)
	{
		starters[i].index = i;
		starters[i].next = &next;
		starters[i].order = &order;
		jobs[i] = bindFunctor(&starters[i], &Starter::run);
		manager.add(jobs[i]);
	}
	held.release();
	for (Job& job : jobs)
		job.wait(-1);

	EXPECT_EQ(order, (std::vector<int32_t>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
	for (const Starter& starter : starters)
		EXPECT_EQ(starter.runs, 1);
}

TEST(JobManager, ForkRunsFirstJobOnCaller)
{
	JobManager& manager = JobManager::getInstance();
	Counter counters[4];
	Job jobs[4];
	for (int i = 0; i < 4; ++i)
		jobs[i] = bindFunctor(&counters[i], &Counter::run);

	// Returns once all four jobs are finished, so the checks below need no wait. The first runs on
	// the calling thread and the other three on workers.
	manager.fork(jobs);

	Thread* caller = ThreadManager::getInstance().getCurrentThread();
	for (int i = 0; i < 4; ++i)
	{
		EXPECT_TRUE(jobs[i].isFinished()) << i;
		EXPECT_EQ(counters[i].runs.load(), 1) << i;
	}
	EXPECT_EQ(counters[0].thread, caller);
	const std::wstring prefix = L"Job worker thread ";
	for (int i = 1; i < 4; ++i)
		EXPECT_EQ(counters[i].thread->getName().compare(0, prefix.size(), prefix), 0) << i;
}

// The pool is sized from the processors the process may run on, not from the machine's.
TEST(JobManager, UsableProcessorsAreThoseOfTheAffinityMask)
{
	cpu_set_t original;
	ASSERT_EQ(0, sched_getaffinity(0, sizeof(original), &original));
	EXPECT_EQ(CPU_COUNT(&original), JobManager::getUsableProcessorCount());
	// The mask may hold fewer processors than the machine has, but not more.
	EXPECT_LE(JobManager::getUsableProcessorCount(), OS::getInstance().getCPUCoreCount());

	int first = 0;
	// Ends because a running thread always has at least one processor in its mask.
	while (!CPU_ISSET(first, &original))
		++first;
	cpu_set_t one;
	CPU_ZERO(&one);
	CPU_SET(first, &one);
	ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
	// The count is only stored here and compared after the original mask is back, so the process
	// is not left pinned while the result is judged.
	const int32_t pinned = JobManager::getUsableProcessorCount();
	ASSERT_EQ(0, sched_setaffinity(0, sizeof(original), &original));
	EXPECT_EQ(1, pinned);
}

TEST(JobManager, JoinRunsAJobThatNoWorkerStartedOnTheCaller)
{
	JobManager manager(1);
	HeldWorkers held(manager, 1);
	ASSERT_TRUE(held.allHeld());

	Counter counter;
	Job job(bindFunctor(&counter, &Counter::run));
	manager.add(job);
	EXPECT_FALSE(job.isFinished());
	// The sole worker is held, so join has to take the job from the queue and run it on this
	// thread; a plain wait would block until the worker is released.
	manager.join(job);
	EXPECT_TRUE(job.isFinished());
	EXPECT_EQ(1, counter.runs.load());
	EXPECT_EQ(ThreadManager::getInstance().getCurrentThread(), counter.thread);
	// Taken out of the queue: the worker, once free, does not run it again.
	EXPECT_FALSE(manager.cancel(job));
	held.release();
	// A second job goes through the same worker. Jobs start in queue order, so by the time this
	// one is done a leftover entry of the first would have run and raised its count to 2.
	Counter after;
	Job next(bindFunctor(&after, &Counter::run));
	manager.add(next);
	next.wait(-1);
	EXPECT_EQ(1, counter.runs.load());
}

TEST(JobManager, JoinWaitsForAJobAWorkerStarted)
{
	// Lets the test know that a worker has begun the job and keeps it there until told to go on.
	class Gate
	{
	public:
		Signal started;
		Signal go;
		Thread* thread = nullptr;
		std::atomic<int> runs{ 0 };

		void run()
		{
			thread = ThreadManager::getInstance().getCurrentThread();
			started.set();
			go.wait(GenerousWait);
			++runs;
		}
	};

	JobManager manager(1);
	Gate gate;
	Job job(bindFunctor(&gate, &Gate::run));
	manager.add(job);
	// From here on the job is no longer in the queue, so join cannot run it on the caller and has
	// to wait for the worker.
	ASSERT_TRUE(gate.started.wait(GenerousWait));
	// Must come before join, which blocks the only thread that would open the gate.
	gate.go.set();
	manager.join(job);
	EXPECT_TRUE(job.isFinished());
	EXPECT_EQ(1, gate.runs.load());
	EXPECT_NE(ThreadManager::getInstance().getCurrentThread(), gate.thread);

	// A job that was never queued is finished already.
	Job idle;
	manager.join(idle);
	EXPECT_TRUE(idle.isFinished());
}

TEST(Job, NeverQueuedIsFinished)
{
	Counter counter;
	Job job(bindFunctor(&counter, &Counter::run));
	// Finished means not pending rather than has run: the job holds a functor, yet waiting returns
	// at once and does not call it.
	EXPECT_TRUE(job.isFinished());
	EXPECT_TRUE(job.wait(0));
	EXPECT_TRUE(job.wait(-1));
	EXPECT_EQ(counter.runs.load(), 0);

	Job empty;
	EXPECT_TRUE(empty.wait(0));
	EXPECT_EQ(empty.getFunctor(), nullptr);
}

TEST(Job, WithoutFunctorStillFinishes)
{
	Job empty;
	// A job without a functor passes through the queue like any other, so waiting for it must not
	// hang.
	JobManager::getInstance().add(empty);
	EXPECT_TRUE(empty.wait(-1));

	Job forked[4];
	JobManager::getInstance().fork(forked);
	for (Job& job : forked)
		EXPECT_TRUE(job.isFinished());
}

TEST(Job, RunsAgainOnceFinished)
{
	Counter counter;
	Job job(bindFunctor(&counter, &Counter::run));
	for (int round = 1; round <= 3; ++round)
	{
		JobManager::getInstance().add(job);
		// Each round has to end before the job is added again; the functor stays with the job
		// after a run and is called anew.
		job.wait(-1);
		EXPECT_EQ(counter.runs.load(), round);
	}
}

TEST(Job, GivesReplacedAndOwnFunctorBack)
{
	Counter counter;
	FunctorCache& pool = FunctorCache::getInstance();
	Functor* first = bindFunctor(&counter, &Counter::run);
	Functor* second = bindFunctor(&counter, &Counter::run);
	{
		Job job(first);
		// The job owns its functor, so the assignment gives the first one's block back at once. As
		// the last block freed, it is what the next alloc returns.
		job = second;
		EXPECT_EQ(job.getFunctor(), second);
		void* block = pool.alloc();
		EXPECT_EQ(block, static_cast<void*>(first));
		// Freed before the job ends, so that the second functor's block lands on top of the pool
		// and is found by the alloc after the scope.
		pool.free(block);
	}
	void* block = pool.alloc();
	EXPECT_EQ(block, static_cast<void*>(second));
	pool.free(block);
}

TEST(JobManager, JobLeftInQueueIsFinishedWithoutRunning)
{
	Counter counter;
	Job job(bindFunctor(&counter, &Counter::run));
	// The address is noted now because the job no longer holds its functor once the manager is
	// gone.
	void* block = job.getFunctor();
	{
		// No workers: the job stays queued until the manager goes.
		JobManager manager(0);
		manager.add(job);
		EXPECT_FALSE(job.isFinished());
	}
	// The manager's destructor finishes what is still queued without running it and drops the
	// functor, unlike cancel, which leaves the functor with the job.
	EXPECT_TRUE(job.isFinished());
	EXPECT_EQ(counter.runs.load(), 0);
	EXPECT_EQ(job.getFunctor(), nullptr);

	FunctorCache& pool = FunctorCache::getInstance();
	void* next = pool.alloc();
	EXPECT_EQ(next, block) << "the functor went back to the pool";
	pool.free(next);
}

TEST(JobManager, OwnWorkersStopWhenItGoes)
{
	Counter counter;
	Job job(bindFunctor(&counter, &Counter::run));
	{
		// Declared after the job, in an inner scope, so the manager and its workers end while the
		// job and counter still exist.
		JobManager manager(2);
		manager.add(job);
		job.wait(-1);
		ASSERT_NE(counter.thread, nullptr);
		// The prefix with its trailing space is 18 characters long; the worker's number follows
		// it.
		EXPECT_EQ(counter.thread->getName().substr(0, 18), L"Job worker thread ");
	}
	// Leaving the scope returned only after both workers ended; the job ran once.
	EXPECT_EQ(counter.runs.load(), 1);
	EXPECT_TRUE(job.isFinished());
}

TEST(JobManager, IsDestroyedBeforeFunctorPoolAndThreadManager)
{
	// All three are requested before the list is read, so that each is registered by then. The
	// order checked below matters because dropping a queued job gives its functor back to the
	// pool, and the workers are threads, so both must outlast the job manager.
	IRegisteredSingleton* pool = &FunctorCache::getInstance();
	IRegisteredSingleton* jobs = &JobManager::getInstance();
	IRegisteredSingleton* threads = &ThreadManager::getInstance();
	const auto& entries = SingletonRegistry::getInstance().getEntries();

	auto position = [&](IRegisteredSingleton* singleton) {
		// Exactly one entry makes the position meaningful: a missing singleton would otherwise be
		// placed at the end of the list and could pass as last.
		EXPECT_EQ(std::count(entries.begin(), entries.end(), singleton), 1);
		return std::find(entries.begin(), entries.end(), singleton) - entries.begin();
	};
	EXPECT_LT(position(jobs), position(pool));
	EXPECT_LT(position(pool), position(threads));
}
