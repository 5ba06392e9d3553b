#pragma once

#include <benchmark/benchmark.h>

namespace korvane::bench
{

/*! The one T the benchmarks of a binary share, made by its create() on first use and kept to the
 * end; when it cannot be made, the benchmark is skipped and null comes back.
 */
template <typename T>
T* sharedSetup(benchmark::State& state)
{
	static T* s_setup = [] {
		auto* created = new T();
		if (!created->create())
		{
			delete created;
			return static_cast<T*>(nullptr);
		}
		return created;
	}();
	if (!s_setup)
		state.SkipWithError("no render system");
	return s_setup;
}

}
