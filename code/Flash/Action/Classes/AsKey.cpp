/*
 * Holds the key state of one movie and passes key events on to its script listeners. The player
 * side enters through keyDown and keyUp, which update the state first and dispatch afterwards, so
 * a handler that asks isDown or getCode already sees the new state. The script side enters through
 * static native methods that reach the same state by way of "this". Listeners are the only
 * references kept here beyond those of the base class.
 */
#include "Flash/Action/Classes/AsKey.h"

#include "Flash/Action/CreateNativeMethod.h"
#include "Flash/Action/Classes/AsObject.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.AsKey", AsKey, ActionClass)

namespace
{

/* The prototype's methods find their Key object through "this", not through a pointer bound at
 * creation: a script may keep a method after the Key object of its movie is gone.
 */
AsKey* keyOf(const CallArgs& ca)
{
	return checkedCast<AsKey>(static_cast<Object*>(ca.self));
}

}

Ref<AsKey> AsKey::create()
{
	// The constructor leaves the prototype unset, so it has to be built here before the object is
	// handed out.
	Ref<AsKey> key(new AsKey());
	key->createPrototype();
	return key;
}

AsKey::AsKey() : ActionClass(L"Key")
{
}

void AsKey::createPrototype()
{
	Ref<ActionObject> prototype(new ActionObject());
	prototype->setMember(L"__proto__", ActionValue(AsObject::getInstance()));
	const struct
	{
		const wchar_t* name;
		float code;
	} constants[] = {
		{ L"BACKSPACE", 8 }, { L"CAPSLOCK", 20 }, { L"CONTROL", 17 }, { L"DELETEKEY", 46 }, { L"DOWN", 40 },
		{ L"END", 35 }, { L"ENTER", 13 }, { L"ESCAPE", 27 }, { L"HOME", 36 }, { L"INSERT", 45 }, { L"LEFT", 37 },
		{ L"PGDN", 34 }, { L"PGUP", 33 }, { L"RIGHT", 39 }, { L"SHIFT", 16 }, { L"SPACE", 32 }, { L"TAB", 9 }, { L"UP", 38 }
	};
	for (const auto& constant : constants)
		prototype->setMember(constant.name, ActionValue(constant.code));
	prototype->setMember(L"isDown", ActionValue(createNativeMethod(&AsKey::Key_isDown)));
	prototype->setMember(L"getCode", ActionValue(createNativeMethod(&AsKey::Key_getCode)));
	// getAscii shares getCode's method, so it answers the key code and not a character.
	prototype->setMember(L"getAscii", ActionValue(createNativeMethod(&AsKey::Key_getCode)));
	prototype->setMember(L"isToggled", ActionValue(createNativeMethod(&AsKey::Key_isToggled)));
	prototype->setMember(L"isAccessible", ActionValue(createNativeMethod(&AsKey::Key_isToggled)));
	prototype->setMember(L"addListener", ActionValue(createNativeMethod(&AsKey::Key_addListener)));
	prototype->setMember(L"removeListener", ActionValue(createNativeMethod(&AsKey::Key_removeListener)));
	setMember(L"prototype", ActionValue(prototype));
}

ActionValue AsKey::construct(ActionContext* /*context*/, const ActionValueArray& /*args*/)
{
	return ActionValue();
}

void AsKey::keyDown(ActionContext* context, int32_t keyCode, const ListenerList::Take& take)
{
	// A code outside the table, such as -1 or 256, only skips the write, which would be out of
	// bounds; it still becomes the last code and still reaches the listeners.
	if (keyCode >= 0 && keyCode < 256)
		m_keys[keyCode] = 1;
	m_lastKeyCode = keyCode;
	m_listeners.dispatch(context, L"onKeyDown", take);
}

void AsKey::keyUp(ActionContext* context, int32_t keyCode, const ListenerList::Take& take)
{
	if (keyCode >= 0 && keyCode < 256)
		m_keys[keyCode] = 0;
	m_listeners.dispatch(context, L"onKeyUp", take);
}

void AsKey::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	// m_listeners is no script member, so its references are reported in addition to those of the
	// base class.
	ActionClass::visitOtherReferences(visitor);
	m_listeners.visitReferences(visitor);
}

void AsKey::dropReferences()
{
	ActionClass::dropReferences();
	m_listeners.clear();
}

bool AsKey::isDown(int32_t keyCode) const
{
	return keyCode >= 0 && keyCode < 256 && m_keys[keyCode] != 0;
}

void AsKey::Key_isDown(CallArgs& ca)
{
	// A missing or non-number argument reads as 0, which no key posts.
	if (const AsKey* key = keyOf(ca))
		ca.ret = ActionValue(key->isDown(truncateToInt32(ca.args[0].asNumber())));
}

void AsKey::Key_getCode(CallArgs& ca)
{
	if (const AsKey* key = keyOf(ca))
		ca.ret = ActionValue(float(key->m_lastKeyCode));
}

void AsKey::Key_isToggled(CallArgs& ca)
{
	// Also serves isAccessible; neither the argument nor "this" is looked at.
	ca.ret = ActionValue(false);
}

void AsKey::Key_addListener(CallArgs& ca)
{
	if (AsKey* key = keyOf(ca))
		key->m_listeners.add(ca.args[0]);
}

void AsKey::Key_removeListener(CallArgs& ca)
{
	if (AsKey* key = keyOf(ca))
		key->m_listeners.remove(ca.args[0]);
}

}
