/*
 * Checks the creation of objects from a type name: a name registered with a factory yields a new
 * object in its default state, while an abstract, unknown or wrongly cased name yields an empty
 * reference and one error line. Both tests go through a helper that returns the object together
 * with the captured error text.
 */
#include <gtest/gtest.h>
#include <string>
#include "Core/Io/IStream.h"
#include "Core/Rtti/TypeInfo.h"

using namespace korvane;

namespace
{

class Abstract : public Object
{
	KORVANE_RTTI_CLASS;

public:
	virtual int value() const = 0;
};

class Concrete : public Abstract
{
	KORVANE_RTTI_CLASS;

public:
	int value() const override { return m_value; }
	int m_value = 17;
};

KORVANE_IMPLEMENT_RTTI_CLASS(L"test.create.Abstract", Abstract, Object)
KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"test.create.Concrete", 1, Concrete, Abstract)

// What createInstanceByName gives and writes on the error output.
std::pair<Ref<Object>, std::string> create(const std::wstring& name)
{
	testing::internal::CaptureStderr();
	Ref<Object> object = TypeInfo::createInstanceByName(name);
	return { object, testing::internal::GetCapturedStderr() };
}

}

TEST(Create, KnownTypeGivesNewDefaultObject)
{
	auto [object, output] = create(L"test.create.Concrete");
	ASSERT_TRUE(object);
	EXPECT_EQ(output, "");
	// The helper's own reference is gone by now, so a count of 1 means that nothing besides this
	// pair holds the object.
	EXPECT_EQ(object->getReferenceCount(), 1);
	Ref<Abstract> asAbstract = checkedCast<Abstract>(object);
	ASSERT_TRUE(asAbstract);
	EXPECT_EQ(asAbstract->value(), 17);

	auto [second, ignored] = create(L"test.create.Concrete");
	// Both objects are still alive here, so an address reused after a release cannot confuse the
	// comparison.
	EXPECT_NE(second.ptr(), object.ptr());
}

TEST(Create, FailuresLogOneLineAndGiveEmpty)
{
	struct Case
	{
		std::wstring name;
		std::string line;
	};
	const Case cases[] = {
		{ L"test.create.Abstract", "(ERROR) Unable to instantiate \"test.create.Abstract\"; type abstract\n" },
		{ L"korvane.Object", "(ERROR) Unable to instantiate \"korvane.Object\"; type abstract\n" },
		{ L"korvane.IStream", "(ERROR) Unable to instantiate \"korvane.IStream\"; type abstract\n" },
		{ L"test.create.Missing", "(ERROR) Unable to instantiate \"test.create.Missing\"; no such type\n" },
		{ L"test.create.concrete", "(ERROR) Unable to instantiate \"test.create.concrete\"; no such type\n" },
		{ L"", "(ERROR) Unable to instantiate \"\"; no such type\n" },
		{ std::wstring(L"n\x00e4me"), "(ERROR) Unable to instantiate \"n\xc3\xa4me\"; no such type\n" },
	};
	// Uses the IStream record from here, so that its name is registered and reported as abstract,
	// not as missing.
	forceLinkType(IStream::getClassTypeInfo());
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.line);
		auto [object, output] = create(c.name);
		EXPECT_FALSE(object);
		EXPECT_EQ(output, c.line);
	}
}
