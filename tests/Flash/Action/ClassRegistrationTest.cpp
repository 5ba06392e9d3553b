/*
 * Checks how the script classes are published and described. The first test builds an ActionGlobal
 * and follows its members by name, through objectMember, to the shared instance that each class
 * hands out from getInstance: first the names directly on the global object, then those below
 * flash.geom. The second test needs no global object. It compares the static type records of the
 * class objects, and of several instance types, with a table of names and bases, and looks the
 * same records up by name.
 */
#include <gtest/gtest.h>
#include "Flash/Action/ActionGlobal.h"
#include "Flash/Action/Classes/AsButton.h"
#include "Flash/Action/Classes/AsDate.h"
#include "Flash/Action/Classes/AsLoadVars.h"
#include "Flash/Action/Classes/AsLocalConnection.h"
#include "Flash/Action/Classes/AsMovieClipLoader.h"
#include "Flash/Action/Classes/AsSound.h"
#include "Flash/Action/Classes/AsXML.h"
#include "Flash/Action/Classes/AsXMLNode.h"
#include "Flash/Action/Classes/As_flash_geom_ColorTransform.h"
#include "Flash/Action/Classes/As_flash_geom_Point.h"
#include "Flash/Action/Classes/As_flash_geom_Rectangle.h"
#include "Flash/Action/Classes/As_flash_geom_Transform.h"
#include "Flash/Action/Classes/ColorTransform.h"
#include "Flash/Action/Classes/Date.h"
#include "Flash/Action/Classes/Point.h"
#include "Flash/Action/Classes/Rectangle.h"
#include "Flash/Action/Classes/Transform.h"
#include "Flash/FlashButtonInstance.h"
#include "Common/LogCapture.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

// Gives nullptr for a null object, a missing member and a member that is no object alike. Lookups
// can therefore be nested, as in flash then geom, and a break anywhere in the path shows up as a
// null at the end.
ActionObject* objectMember(const ActionObject* object, const wchar_t* name)
{
	ActionValue value;
	if (!object || !object->getLocalMember(name, value))
		return nullptr;
	return value.isObject() ? value.getObject() : nullptr;
}

}

TEST(ClassRegistrationTest, GlobalObjectNamesTheClasses)
{
	Ref<ActionGlobal> global(new ActionGlobal());
	// The names are looked up on the global object itself, since getLocalMember is what
	// objectMember asks. The comparison is by address: an equal but separate class object would
	// fail.
	const struct
	{
		const wchar_t* name;
		const ActionObject* classObject;
	} classes[] = {
		{ L"Button", AsButton::getInstance() },
		{ L"Date", AsDate::getInstance() },
		{ L"LoadVars", AsLoadVars::getInstance() },
		{ L"LocalConnection", AsLocalConnection::getInstance() },
		{ L"MovieClipLoader", AsMovieClipLoader::getInstance() },
		{ L"Sound", AsSound::getInstance() },
		{ L"XML", AsXML::getInstance() },
		{ L"XMLNode", AsXMLNode::getInstance() },
	};
	for (const auto& entry : classes)
		EXPECT_EQ(objectMember(global, entry.name), entry.classObject) << entry.name;

	ActionObject* geom = objectMember(objectMember(global, L"flash"), L"geom");
	// Stops the test here when the path is broken. Otherwise the four lookups below would each
	// fail for the same reason.
	ASSERT_TRUE(geom);
	// The Ref is unwrapped and cast to ActionObject so that both sides of the comparison are the
	// same pointer type.
	EXPECT_EQ(objectMember(geom, L"ColorTransform"), static_cast<ActionObject*>(As_flash_geom_ColorTransform::getInstance().ptr()));
	EXPECT_EQ(objectMember(geom, L"Point"), static_cast<ActionObject*>(As_flash_geom_Point::getInstance().ptr()));
	EXPECT_EQ(objectMember(geom, L"Rectangle"), static_cast<ActionObject*>(As_flash_geom_Rectangle::getInstance().ptr()));
	EXPECT_EQ(objectMember(geom, L"Transform"), static_cast<ActionObject*>(As_flash_geom_Transform::getInstance().ptr()));

	// Class objects are shared by every global object; their function names are the class names.
	Ref<ActionGlobal> other(new ActionGlobal());
	// Two missing members would also compare equal as nulls; the loop above has already tied the
	// first global's Date to AsDate's instance.
	EXPECT_EQ(objectMember(other, L"Date"), objectMember(global, L"Date"));
	// The text holds the bare name, Point, and not the path flash.geom.Point under which scripts
	// find the class.
	EXPECT_EQ(As_flash_geom_Point::getInstance()->toString(), L"function (Point)");
	EXPECT_EQ(As_flash_geom_ColorTransform::getInstance()->toString(), L"function (ColorTransform)");
	EXPECT_EQ(AsXMLNode::getInstance()->toString(), L"function (XMLNode)");
}

TEST(ClassRegistrationTest, TypeRecordsOfTheClasses)
{
	const struct
	{
		const TypeInfo* type;
		const wchar_t* name;
		// Class objects derive from ActionClass, the values that scripts hold from ActionObject,
		// and the button instance from FlashCharacterInstance.
		const TypeInfo* base;
	} records[] = {
		{ &AsButton::getClassTypeInfo(), L"korvane.flash.AsButton", &ActionClass::getClassTypeInfo() },
		{ &AsDate::getClassTypeInfo(), L"korvane.flash.AsDate", &ActionClass::getClassTypeInfo() },
		{ &AsLoadVars::getClassTypeInfo(), L"korvane.flash.AsLoadVars", &ActionClass::getClassTypeInfo() },
		{ &AsLocalConnection::getClassTypeInfo(), L"korvane.flash.AsLocalConnection", &ActionClass::getClassTypeInfo() },
		{ &AsMovieClipLoader::getClassTypeInfo(), L"korvane.flash.AsMovieClipLoader", &ActionClass::getClassTypeInfo() },
		{ &AsSound::getClassTypeInfo(), L"korvane.flash.AsSound", &ActionClass::getClassTypeInfo() },
		{ &AsXML::getClassTypeInfo(), L"korvane.flash.AsXML", &ActionClass::getClassTypeInfo() },
		{ &AsXMLNode::getClassTypeInfo(), L"korvane.flash.AsXMLNode", &ActionClass::getClassTypeInfo() },
		{ &As_flash_geom_ColorTransform::getClassTypeInfo(), L"korvane.flash.As_flash_geom_ColorTransform", &ActionClass::getClassTypeInfo() },
		{ &As_flash_geom_Point::getClassTypeInfo(), L"korvane.flash.As_flash_geom_Point", &ActionClass::getClassTypeInfo() },
		{ &As_flash_geom_Rectangle::getClassTypeInfo(), L"korvane.flash.As_flash_geom_Rectangle", &ActionClass::getClassTypeInfo() },
		{ &As_flash_geom_Transform::getClassTypeInfo(), L"korvane.flash.As_flash_geom_Transform", &ActionClass::getClassTypeInfo() },
		{ &ColorTransform::getClassTypeInfo(), L"korvane.flash.ColorTransform", &ActionObject::getClassTypeInfo() },
		{ &Date::getClassTypeInfo(), L"korvane.flash.Date", &ActionObject::getClassTypeInfo() },
		{ &Point::getClassTypeInfo(), L"korvane.flash.Point", &ActionObject::getClassTypeInfo() },
		{ &Rectangle::getClassTypeInfo(), L"korvane.flash.Rectangle", &ActionObject::getClassTypeInfo() },
		{ &Transform::getClassTypeInfo(), L"korvane.flash.Transform", &ActionObject::getClassTypeInfo() },
		{ &FlashButtonInstance::getClassTypeInfo(), L"korvane.flash.FlashButtonInstance", &FlashCharacterInstance::getClassTypeInfo() },
	};
	korvane::test::LogCapture errors;
	for (const auto& record : records)
	{
		// Wrapping the name in a wstring makes this a comparison of characters and not of
		// addresses.
		EXPECT_EQ(std::wstring(record.type->getName()), record.name);
		// The lookup must return the very record that the class reports, so a second record under
		// the same name would not pass.
		EXPECT_EQ(TypeInfo::find(record.name), record.type) << record.name;
		EXPECT_EQ(record.type->getBase(), record.base) << record.name;
		EXPECT_EQ(record.type->getVersion(), 0) << record.name;
		EXPECT_FALSE(record.type->isEditable());
		EXPECT_FALSE(record.type->getInstanceFactory()) << record.name;
		// With no instance factory on the record, creation by name has nothing to call and must
		// come back empty.
		EXPECT_FALSE(TypeInfo::createInstanceByName(record.name)) << record.name;
	}
}
