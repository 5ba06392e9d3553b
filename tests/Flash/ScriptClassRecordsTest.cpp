/*
 * Holds the script classes' type records and class objects against each other, first from the C++
 * side and then from the script side. One test walks a table of classes and compares what the type
 * registry, the static type record and the class object say about each. The other starts at a
 * context's global object and follows member names until it reaches the objects that getInstance()
 * returns. Both compare addresses for identity, so a second copy of a record or class object fails
 * even if it looks alike.
 */
#include <gtest/gtest.h>
#include "Flash/Action/ActionClass.h"
#include "Flash/Action/Classes/AsAccessibility.h"
#include "Flash/Action/Classes/AsError.h"
#include "Flash/Action/Classes/AsI18N.h"
#include "Flash/Action/Classes/AsMath.h"
#include "Flash/Action/Classes/AsSecurity.h"
#include "Flash/Action/Classes/AsSystem.h"
#include "Flash/Action/Classes/AsTextField.h"
#include "Flash/Action/Classes/AsTextField_StyleSheet.h"
#include "Flash/Action/Classes/As_mx_transitions_Tween.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Back.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Bounce.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Elastic.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_None.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Regular.h"
#include "Flash/Action/Classes/As_mx_transitions_easing_Strong.h"
#include "Flash/Action/Classes/Tween.h"
#include "Flash/FlashCharacterInstance.h"
#include "Flash/FlashEditInstance.h"
#include "Action/ActionTestUtilities.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

// A row of the table: a type record, its class object and the name expected of it. The pointers
// are raw and keep nothing alive.
struct ClassEntry
{
	const TypeInfo* type;
	ActionObject* classObject;
	// Compared with ActionClass::getName(), which is not the path from the global object: Tween
	// and Back stand without mx.transitions, while StyleSheet keeps its owner's name as
	// TextField.StyleSheet.
	const wchar_t* className;
};

std::vector<ClassEntry> scriptClasses()
{
	return {
		{ &AsAccessibility::getClassTypeInfo(), AsAccessibility::getInstance(), L"Accessibility" },
		{ &AsError::getClassTypeInfo(), AsError::getInstance(), L"Error" },
		{ &AsI18N::getClassTypeInfo(), AsI18N::getInstance(), L"I18N" },
		{ &AsMath::getClassTypeInfo(), AsMath::getInstance(), L"Math" },
		{ &AsSecurity::getClassTypeInfo(), AsSecurity::getInstance(), L"Security" },
		{ &AsSystem::getClassTypeInfo(), AsSystem::getInstance(), L"System" },
		{ &AsTextField::getClassTypeInfo(), AsTextField::getInstance(), L"TextField" },
		{ &AsTextField_StyleSheet::getClassTypeInfo(), AsTextField_StyleSheet::getInstance(), L"TextField.StyleSheet" },
		{ &As_mx_transitions_Tween::getClassTypeInfo(), As_mx_transitions_Tween::getInstance(), L"Tween" },
		{ &As_mx_transitions_easing_Back::getClassTypeInfo(), As_mx_transitions_easing_Back::getInstance(), L"Back" },
		{ &As_mx_transitions_easing_Bounce::getClassTypeInfo(), As_mx_transitions_easing_Bounce::getInstance(), L"Bounce" },
		{ &As_mx_transitions_easing_Elastic::getClassTypeInfo(), As_mx_transitions_easing_Elastic::getInstance(), L"Elastic" },
		{ &As_mx_transitions_easing_None::getClassTypeInfo(), As_mx_transitions_easing_None::getInstance(), L"None" },
		{ &As_mx_transitions_easing_Regular::getClassTypeInfo(), As_mx_transitions_easing_Regular::getInstance(), L"Regular" },
		{ &As_mx_transitions_easing_Strong::getClassTypeInfo(), As_mx_transitions_easing_Strong::getInstance(), L"Strong" },
	};
}

}

TEST(ScriptClassRecordsTest, RecordsOfTheClasses)
{
	const std::vector<ClassEntry> entries = scriptClasses();
	// A second round of getInstance() calls. Index i means the same class in both lists because
	// scriptClasses() has a fixed order.
	const std::vector<ClassEntry> again = scriptClasses();
	for (size_t i = 0; i < entries.size(); ++i)
	{
		const ClassEntry& entry = entries[i];
		const TypeInfo* type = entry.type;
		EXPECT_EQ(TypeInfo::find(type->getName()), type) << type->getName();
		// rfind from position 0 can only match at the start, so 0 means the prefix is there;
		// otherwise it gives npos.
		EXPECT_EQ(std::wstring(type->getName()).rfind(L"korvane.flash.", 0), 0u);
		EXPECT_EQ(type->getVersion(), 0) << type->getName();
		EXPECT_FALSE(type->isEditable());
		EXPECT_FALSE(type->getInstanceFactory()) << type->getName();
		EXPECT_EQ(type->getBase(), &ActionClass::getClassTypeInfo()) << type->getName();
		EXPECT_EQ(&entry.classObject->getTypeInfo(), type);
		EXPECT_EQ(checkedCast<ActionClass>(static_cast<Object*>(entry.classObject))->getName(), entry.className);
		// One class object per process.
		EXPECT_EQ(entry.classObject, again[i].classObject);
	}
	// The Tween record is not the one of As_mx_transitions_Tween: its base is ActionObject, not
	// ActionClass, so it would not fit the table above.
	EXPECT_EQ(std::wstring(Tween::getClassTypeInfo().getName()), L"korvane.flash.Tween");
	EXPECT_EQ(Tween::getClassTypeInfo().getBase(), &ActionObject::getClassTypeInfo());
	EXPECT_EQ(std::wstring(FlashEditInstance::getClassTypeInfo().getName()), L"korvane.flash.FlashEditInstance");
	EXPECT_EQ(FlashEditInstance::getClassTypeInfo().getBase(), &FlashCharacterInstance::getClassTypeInfo());
	EXPECT_FALSE(TypeInfo::find(L"korvane.flash.Tween")->getInstanceFactory());
}

TEST(ScriptClassRecordsTest, GlobalObjectNamesTheClasses)
{
	Ref<ActionContext> context = korvane::test::makeContext();
	// A second context, to show that contexts share the class objects instead of making their own.
	Ref<ActionContext> other = korvane::test::makeContext();
	ActionObject* global = context->getGlobal();
	ActionValue value;
	for (const wchar_t* name : { L"Accessibility", L"Error", L"I18N", L"Math", L"Security", L"System", L"TextField" })
	{
		ASSERT_TRUE(global->getLocalMember(name, value)) << name;
		const ActionClass* classObject = checkedCast<ActionClass>(static_cast<Object*>(value.getObject()));
		ASSERT_TRUE(classObject) << name;
		EXPECT_EQ(classObject->getName(), name);
		ActionValue same;
		ASSERT_TRUE(other->getGlobal()->getLocalMember(name, same));
		EXPECT_EQ(same.getObject(), value.getObject()) << name;
	}

	// Takes one step along a path of names. A null object fails the expectation before it can be
	// dereferenced, and the name is printed, so the broken link shows in the output.
	auto member = [](ActionObject* object, const wchar_t* name) {
		ActionValue found;
		EXPECT_TRUE(object && object->getLocalMember(name, found)) << name;
		return found.getObject();
	};
	ActionObject* transitions = member(member(global, L"mx"), L"transitions");
	EXPECT_EQ(member(transitions, L"Tween"), As_mx_transitions_Tween::getInstance().ptr());
	ActionObject* easing = member(transitions, L"easing");
	EXPECT_EQ(member(easing, L"Back"), As_mx_transitions_easing_Back::getInstance().ptr());
	EXPECT_EQ(member(easing, L"Bounce"), As_mx_transitions_easing_Bounce::getInstance().ptr());
	EXPECT_EQ(member(easing, L"Elastic"), As_mx_transitions_easing_Elastic::getInstance().ptr());
	EXPECT_EQ(member(easing, L"None"), As_mx_transitions_easing_None::getInstance().ptr());
	EXPECT_EQ(member(easing, L"Regular"), As_mx_transitions_easing_Regular::getInstance().ptr());
	EXPECT_EQ(member(easing, L"Strong"), As_mx_transitions_easing_Strong::getInstance().ptr());
	// StyleSheet is looked up on TextField's prototype, so the path has one step more than the
	// class name TextField.StyleSheet suggests.
	EXPECT_EQ(member(member(AsTextField::getInstance(), L"prototype"), L"StyleSheet"), AsTextField_StyleSheet::getInstance().ptr());
}
