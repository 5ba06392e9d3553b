#include <gtest/gtest.h>

#include <algorithm>

#include "Core/Rtti/TypeInfo.h"
#include "Core/Singleton/SingletonRegistry.h"
#include "I18n/Dictionary.h"
#include "I18n/I18N.h"

using namespace korvane;
using namespace korvane::i18n;

// The singleton lives for the whole test run: each test uses ids of its own.

TEST(I18NTest, GetFallsBackToTheDefault)
{
	I18N& i18n = I18N::getInstance();
	EXPECT_EQ(&i18n, &I18N::getInstance());
	EXPECT_EQ(i18n.get(L"GET_ABSENT", L"fallback"), L"fallback");
	EXPECT_EQ(i18n.get(L"GET_ABSENT", L""), L"");

	Ref<Dictionary> dictionary = new Dictionary();
	dictionary->set(L"GET_PRESENT", L"");
	i18n.merge(dictionary);
	EXPECT_EQ(i18n.get(L"GET_PRESENT", L"fallback"), L"");
}

TEST(I18NTest, MergeAddsOnlyNewIds)
{
	I18N& i18n = I18N::getInstance();
	Ref<Dictionary> first = new Dictionary();
	first->set(L"MERGE_A", L"9");
	i18n.merge(first);

	Ref<Dictionary> second = new Dictionary();
	second->set(L"MERGE_A", L"1");
	second->set(L"MERGE_B", L"2");
	i18n.merge(second);

	EXPECT_EQ(i18n.get(L"MERGE_A", L"-"), L"9");
	EXPECT_EQ(i18n.get(L"MERGE_B", L"-"), L"2");

	// The merged dictionary stays the caller's: later changes to it do not show.
	second->set(L"MERGE_C", L"3");
	EXPECT_EQ(i18n.get(L"MERGE_C", L"-"), L"-");
}

TEST(I18NTest, SingletonIsDestroyedWithTheOthers)
{
	I18N& i18n = I18N::getInstance();
	const auto& entries = SingletonRegistry::getInstance().getEntries();
	EXPECT_EQ(std::count(entries.begin(), entries.end(), static_cast<IRegisteredSingleton*>(&i18n)), 1);
}

