/*
 * Exercises ActionObject directly from C++, without running a script. Small objects are chained by
 * storing one as the __proto__ member of another, and then getMember, which follows the chain, is
 * compared with getLocalMember, which looks at one object only. Getter and setter properties live
 * apart from the members and are followed through the same links. Objects are reference counted,
 * so a test that builds a cycle has to cut it before it ends.
 */
#include <limits>
#include <gtest/gtest.h>
#include "Flash/Action/ActionFunctionNative.h"
#include "Flash/Action/ActionObject.h"
#include "Flash/Action/Classes/Array.h"
#include "Flash/Action/Classes/AsNumber.h"
#include "Flash/Action/Classes/AsObject.h"

using namespace korvane;
using namespace korvane::flash;

namespace
{

// A missing member is recorded as a failure with its name but does not stop the test; the
// undefined value then reads as 0.
float numberMember(const ActionObject* object, const wchar_t* name)
{
	ActionValue value;
	EXPECT_TRUE(object->getMember(name, value)) << name;
	return value.asNumber();
}

TEST(ActionObjectTest, LookupFollowsTheProtoChain)
{
	Ref<ActionObject> grandparent(new ActionObject());
	Ref<ActionObject> parent(new ActionObject());
	Ref<ActionObject> child(new ActionObject());
	grandparent->setMember(L"a", ActionValue(1.0f));
	parent->setMember(L"b", ActionValue(2.0f));
	parent->setMember(L"__proto__", ActionValue(grandparent));
	child->setMember(L"__proto__", ActionValue(parent));
	child->setMember(L"b", ActionValue(3.0f));

	EXPECT_EQ(numberMember(child, L"a"), 1.0f);
	EXPECT_EQ(numberMember(child, L"b"), 3.0f);

	// The preset 9 shows that a failed lookup leaves the output value alone instead of resetting
	// it to undefined.
	ActionValue untouched(9.0f);
	EXPECT_FALSE(child->getMember(L"missing", untouched));
	EXPECT_EQ(untouched.asNumber(), 9.0f);

	// Deleting the link cuts the inheritance; setting it again takes effect at once.
	EXPECT_TRUE(child->deleteMember(L"__proto__"));
	EXPECT_FALSE(child->getMember(L"a", untouched));
	child->setMember(L"__proto__", ActionValue(grandparent));
	EXPECT_EQ(numberMember(child, L"a"), 1.0f);
	EXPECT_FALSE(child->deleteMember(L"__proto__x"));
}

TEST(ActionObjectTest, ConstructorFromAClassCopiesItsPrototypeWhateverItsKind)
{
	// The constructor copies whatever value the class has under prototype, even a number, into the
	// new object's __proto__, without checking that it is an object.
	Ref<ActionObject> classObject(new ActionObject());
	classObject->setMember(L"prototype", ActionValue(5.0f));
	Ref<ActionObject> object(new ActionObject(classObject));
	ActionValue proto;
	ASSERT_TRUE(object->getLocalMember(L"__proto__", proto));
	EXPECT_EQ(proto.getType(), ActionValue::AvtNumber);
	// The number is boxed on the way, and the lookup goes on in the Number prototype.
	ActionValue found;
	ASSERT_TRUE(object->getMember(L"valueOf", found));
	EXPECT_TRUE(found.getFunction());

	// A class object without a prototype gives an instance with no __proto__ member at all, not
	// one that is undefined.
	Ref<ActionObject> bare(new ActionObject(Ref<ActionObject>(new ActionObject())));
	EXPECT_FALSE(bare->getLocalMember(L"__proto__", proto));
}

TEST(ActionObjectTest, OwnPrototypeIsSearchedOneLevelDeepAtTheEnd)
{
	ActionValue value;
	ASSERT_TRUE(AsNumber::getInstance()->getMember(L"MAX_VALUE", value));
	EXPECT_EQ(value.asNumber(), std::numeric_limits<float>::max());

	// deep lies one __proto__ step behind the holder's own prototype. That final search looks at
	// the prototype object itself and does not follow its links, so the name is not found.
	Ref<ActionObject> deeper(new ActionObject());
	deeper->setMember(L"deep", ActionValue(1.0f));
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(deeper));
	Ref<ActionObject> holder(new ActionObject());
	holder->setMember(L"prototype", ActionValue(prototype));
	EXPECT_FALSE(holder->getMember(L"deep", value));
}

TEST(ActionObjectTest, ArrayInstanceDoesNotReachTheObjectPrototype)
{
	Ref<Array> array(new Array());
	ActionValue value;
	EXPECT_FALSE(array->getMember(L"hasOwnProperty", value));
	EXPECT_FALSE(array->getMember(L"length", value));
	// The Object prototype can be read from the array as a plain value, and still hasOwnProperty
	// was not found above: reaching the object by name does not make it part of the lookup.
	ASSERT_TRUE(array->getMember(L"prototype", value));
	ActionValue objectPrototype;
	ASSERT_TRUE(AsObject::getInstance()->getLocalMember(L"prototype", objectPrototype));
	EXPECT_EQ(value.getObject(), objectPrototype.getObject());
}

TEST(ActionObjectTest, PropertiesAreLookedUpLikeMembersAndAnswerEvenWhenEmpty)
{
	// The getter wraps no native function and is never called; only its identity matters here.
	Ref<ActionFunction> getter(new ActionFunctionNative(nullptr));
	Ref<ActionObject> base(new ActionObject());
	base->addProperty(L"p", getter, nullptr);
	Ref<ActionObject> object(new ActionObject());
	object->setMember(L"__proto__", ActionValue(base));
	object->setMember(L"p", ActionValue(1.0f));

	Ref<ActionFunction> found;
	ASSERT_TRUE(object->getPropertyGetter(L"p", found));
	EXPECT_EQ(found.ptr(), getter.ptr());
	// It starts filled so that being empty afterwards proves the call wrote to it. The result true
	// with an empty function means that the property exists without a setter, while false means
	// that there is no such property.
	Ref<ActionFunction> setter(getter);
	ASSERT_TRUE(object->getPropertySetter(L"p", setter));
	EXPECT_FALSE(setter);
	EXPECT_FALSE(object->getPropertyGetter(L"q", found));

	// The member of the same name is what getMember alone gives.
	EXPECT_EQ(numberMember(object, L"p"), 1.0f);
	// getProperties lists an object's own properties only, so the inherited p counts for base and
	// not for object.
	EXPECT_TRUE(object->getProperties().empty());
	EXPECT_EQ(base->getProperties().size(), 1u);

	// deleteMember never removes a property.
	EXPECT_FALSE(base->deleteMember(L"p"));
	EXPECT_TRUE(base->getPropertyGetter(L"p", found));
}

TEST(ActionObjectTest, ProtoCycleEndsEveryLookup)
{
	// Both a ring of two objects and an object that is its own parent are tried. For the ring,
	// cutting one link at the end is enough: once b's last Ref goes, b is freed and releases a.
	Ref<ActionObject> a(new ActionObject());
	Ref<ActionObject> b(new ActionObject());
	a->setMember(L"__proto__", ActionValue(b));
	b->setMember(L"__proto__", ActionValue(a));
	Ref<ActionObject> self(new ActionObject());
	self->setMember(L"__proto__", ActionValue(self));

	ActionValue value;
	Ref<ActionFunction> function;
	EXPECT_FALSE(a->getMember(L"missing", value));
	EXPECT_FALSE(a->getPropertyGetter(L"missing", function));
	EXPECT_FALSE(a->getPropertySetter(L"missing", function));
	EXPECT_FALSE(self->getMember(L"missing", value));
	// A hit one step along the ring must still be found, so the guard against cycles may not
	// simply give up on the chain.
	b->setMember(L"found", ActionValue(true));
	EXPECT_TRUE(a->getMember(L"found", value));

	// Cycles are not broken by the objects themselves.
	a->deleteMember(L"__proto__");
	// Without this the object would hold a reference to itself and its count could never reach
	// zero.
	self->deleteMember(L"__proto__");
}

TEST(ActionObjectTest, TextAndValueOfTheBase)
{
	Ref<ActionObject> object(new ActionObject());
	EXPECT_EQ(object->toString(), L"object (korvane.flash.ActionObject)");
	EXPECT_EQ(object->valueOf(), 0.0f);
}

}
