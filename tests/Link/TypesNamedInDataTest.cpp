/*
 * Checks that types which programs reach by name alone are registered in the linked binary and can
 * be made. The first test gathers the names from the modules' own sources and looks each one up in
 * the type registry. The second names database providers in connection strings and stores an
 * object whose class is also given by name. The third makes a render system by name and confirms
 * its base type.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Core/FileSystemTestSupport.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"
#include "Core/System/NativeString.h"
#include "Database/ConnectionString.h"
#include "Database/Database.h"
#include "Database/Instance.h"

// Nothing here names a class of the modules beyond the database front end: every other type is
// reached by its name only.

namespace korvane::test
{
namespace
{

struct NamedType
{
	std::wstring name;
	std::string source;
};

//! Every type name the modules' source files give their type records.
std::vector<NamedType> typesOfEveryModule()
{
	std::vector<NamedType> types;
	std::ifstream list(KORVANE_MODULE_SOURCES);
	std::string source;
	while (std::getline(list, source))
	{
		std::ifstream file(source, std::ios::binary);
		std::stringstream text;
		text << file.rdbuf();
		const std::string code = text.str();
		// The common start of the macro names, so that variants such as _CLASS and _FACTORY_CLASS
		// are both found.
		const std::string macro = "KORVANE_IMPLEMENT_RTTI_";
		for (size_t at = code.find(macro); at != std::string::npos; at = code.find(macro, at + 1))
		{
			const size_t open = code.find("(L\"", at);
			const size_t close = open != std::string::npos ? code.find('"', open + 3) : std::string::npos;
			if (close == std::string::npos)
				break;
			// open + 3 steps over the three characters (L" and close is the next quote: (L"a.B", 0
			// gives a.B.
			types.push_back({ core::nativeToWide(code.substr(open + 3, close - open - 3)), source });
		}
	}
	return types;
}

TEST(TypesNamedInDataTest, EveryTypeOfEveryLinkedModuleIsRegistered)
{
	const std::vector<NamedType> types = typesOfEveryModule();
	// The modules register hundreds of types; a short list means the sources were not found.
	ASSERT_GT(types.size(), 400u);
	// Failures are collected, so one run lists all the unregistered types with their sources.
	std::string missing;
	for (const NamedType& type : types)
	{
		const TypeInfo* found = TypeInfo::find(type.name);
		// A record found under another name counts as missing too.
		if (!found || found->getName() != type.name)
			missing += core::wideToNative(type.name) + " of " + type.source + "\n";
	}
	EXPECT_EQ(missing, "");
}

TEST(TypesNamedInDataTest, ProvidersNamedInConnectionStringsKeepObjectsNamedInTheirData)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	const std::wstring providers[] = {
		L"provider=korvane.db.CompactDatabase;fileName=" + folder.wide("content.compact"),
		L"provider=korvane.db.LocalDatabase;groupPath=" + folder.wide("content"),
	};
	const std::wstring stored = L"korvane.world.SpatialGroupEntityData";
	for (const std::wstring& text : providers)
	{
		// Adds the connection string to a failure's message, as both providers run through the
		// same checks.
		SCOPED_TRACE(core::wideToNative(text));
		Ref<db::Database> database = new db::Database();
		ASSERT_TRUE(database->create(db::ConnectionString(text)));
		Ref<db::Instance> instance = database->createInstance(L"Levels/First");
		ASSERT_TRUE(instance);
		ASSERT_TRUE(instance->setObject(checkedCast<ISerializable>(TypeInfo::createInstanceByName(stored))));
		ASSERT_TRUE(instance->commit());
		database->close();

		// A second front end opens what the first one closed, so the object has to come from the
		// stored data and its class from the name in it.
		database = new db::Database();
		ASSERT_TRUE(database->open(db::ConnectionString(text)));
		instance = database->getInstanceByPath(L"Levels/First");
		ASSERT_TRUE(instance);
		Ref<ISerializable> object = instance->getObject();
		ASSERT_TRUE(object);
		EXPECT_EQ(std::wstring(object->getTypeInfo().getName()), stored);
		database->close();
	}
}

TEST(TypesNamedInDataTest, RenderSystemNamedInTheSettingsIsMade)
{
	const TypeInfo* renderSystem = TypeInfo::find(L"korvane.render.IRenderSystem");
	ASSERT_NE(renderSystem, nullptr);
	Ref<Object> made = TypeInfo::createInstanceByName(L"korvane.render.RenderSystemWin32");
	ASSERT_TRUE(made);
	const TypeInfo* type = &made->getTypeInfo();
	// Climbs the base types until the interface or the end of the chain. At the end type is null
	// and the comparison below fails.
	while (type && type != renderSystem)
		type = type->getBase();
	EXPECT_EQ(type, renderSystem);
}

}
}
