/*
 * Pins the run-time type records of the script module's types, so that a changed name, base or
 * version fails a test before it breaks data that refers to the type.
 */
#include <gtest/gtest.h>
#include "Common/TypeRecords.h"
#include "Core/Serialization/ISerializable.h"
#include "Resource/IResourceFactory.h"
#include "Script/IScriptClass.h"
#include "Script/IScriptContext.h"
#include "Script/IScriptManager.h"
#include "Script/Lua/ScriptContextLua.h"
#include "Script/Lua/ScriptManagerLua.h"
#include "Script/Script.h"
#include "Script/ScriptContextFactory.h"

using namespace korvane;
using namespace korvane::script;

// A row holds the type, its registered name, its base, its version and whether it has a factory.
// Script is the one type here with version 1; the others stand at 0. An intended change to a
// type's record has to be made in its row too.
TEST(ScriptTypeRecordTest, NamesBasesVersionsAndFactories)
{
	// Settings ("Script.Type") and stored data name these types.
	korvane::test::expectTypeRecords({
		{ IScriptManager::getClassTypeInfo(), L"korvane.script.IScriptManager", &Object::getClassTypeInfo(), 0, false },
		{ IScriptContext::getClassTypeInfo(), L"korvane.script.IScriptContext", &Object::getClassTypeInfo(), 0, false },
		{ IScriptClass::getClassTypeInfo(), L"korvane.script.IScriptClass", &Object::getClassTypeInfo(), 0, false },
		{ ScriptManagerLua::getClassTypeInfo(), L"korvane.script.ScriptManagerLua", &IScriptManager::getClassTypeInfo(), 0, true },
		{ ScriptContextLua::getClassTypeInfo(), L"korvane.script.ScriptContextLua", &IScriptContext::getClassTypeInfo(), 0, false },
		{ Script::getClassTypeInfo(), L"korvane.script.Script", &ISerializable::getClassTypeInfo(), 1, true },
		{ ScriptContextFactory::getClassTypeInfo(), L"korvane.script.ScriptContextFactory", &resource::IResourceFactory::getClassTypeInfo(), 0, false },
	});
}
