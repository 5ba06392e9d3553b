#pragma once

#include <gtest/gtest.h>
#include <initializer_list>
#include "Core/Rtti/TypeInfo.h"

namespace korvane::test
{

//! What a class's type record must say: its name, base, version and whether it has a factory.
struct TypeRecord
{
	const TypeInfo& type;
	const wchar_t* name;
	const TypeInfo* base;
	int32_t version;
	bool factory;
};

//! Checks each record and that the registry finds it by its name.
inline void expectTypeRecords(std::initializer_list<TypeRecord> records)
{
	for (const TypeRecord& r : records)
	{
		EXPECT_STREQ(r.name, r.type.getName());
		EXPECT_EQ(r.base, r.type.getBase()) << r.type.getName();
		EXPECT_EQ(r.version, r.type.getVersion()) << r.type.getName();
		EXPECT_EQ(r.factory, r.type.getInstanceFactory() != nullptr) << r.type.getName();
		EXPECT_EQ(&r.type, TypeInfo::find(r.name)) << r.type.getName();
	}
}

}
