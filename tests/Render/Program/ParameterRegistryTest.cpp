#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "Render/ParameterHandle.h"

namespace korvane::render::test
{

// The loader thread makes programs while renderers resolve their handles: many threads asking
// for the same new names at once must all get one handle per name, and no name may get two.
TEST(ParameterRegistryTest, ThreadsAskingAtOnceAgreeOnEveryHandle)
{
	constexpr int Threads = 8;
	constexpr int Names = 400;
	std::vector<std::wstring> names;
	for (int i = 0; i < Names; ++i)
		names.push_back(L"ParameterRegistryTest.Shared" + std::to_wstring(i));

	std::vector<std::vector<int32_t>> seen(Threads, std::vector<int32_t>(Names, 0));
	std::vector<std::thread> threads;
	for (int t = 0; t < Threads; ++t)
	{
		threads.emplace_back([&, t] {
			// Odd threads walk the names backwards, so first requests meet from both ends.
			for (int k = 0; k < Names; ++k)
			{
				const int i = (t % 2) ? Names - 1 - k : k;
				seen[t][i] = getParameterHandle(names[i]);
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();

	std::set<int32_t> distinct;
	for (int i = 0; i < Names; ++i)
	{
		for (int t = 1; t < Threads; ++t)
			ASSERT_EQ(seen[t][i], seen[0][i]) << "name " << i << " thread " << t;
		EXPECT_GT(seen[0][i], 0);
		distinct.insert(seen[0][i]);
		EXPECT_EQ(getParameterHandle(names[i]), seen[0][i]);
	}
	// One handle per name, and nothing else was handed out meanwhile: the handles run without gaps.
	ASSERT_EQ(distinct.size(), size_t(Names));
	EXPECT_EQ(*distinct.rbegin() - *distinct.begin() + 1, Names);
}

TEST(ParameterRegistryTest, NewNamesTakeTheNextHandles)
{
	const int32_t first = getParameterHandle(L"ParameterRegistryTest.A");
	EXPECT_EQ(getParameterHandle(L"ParameterRegistryTest.B"), first + 1);
	EXPECT_EQ(getParameterHandle(L"ParameterRegistryTest.A"), first);
	EXPECT_EQ(getParameterHandle(L"ParameterRegistryTest.a"), first + 2);
}

}
