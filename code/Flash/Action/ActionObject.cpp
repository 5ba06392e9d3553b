#include "Flash/Action/ActionObject.h"

#include "Flash/Action/ActionContext.h"
#include "Flash/Action/ActionFunction.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionObject", ActionObject, Object)

namespace
{

// The objects whose last reference waits to be let go, linked through the objects themselves (so
// that waiting allocates nothing and the list outlasts any thread's end), and whether a release on
// this thread destroys an object now.
thread_local const ActionObject* t_waitingRelease = nullptr;
thread_local bool t_releasing = false;

}

ActionObject::PropertyAccessors::PropertyAccessors() = default;

ActionObject::PropertyAccessors::PropertyAccessors(ActionFunction* getter_, ActionFunction* setter_)
:	getter(getter_)
,	setter(setter_)
{
}

ActionObject::PropertyAccessors::PropertyAccessors(const PropertyAccessors& accessors) = default;

ActionObject::PropertyAccessors& ActionObject::PropertyAccessors::operator=(const PropertyAccessors& accessors) = default;

ActionObject::PropertyAccessors::~PropertyAccessors() = default;

ActionObject::ActionObject()
{
	ActionContext::adoptObject(this);
}

ActionObject::ActionObject(const ActionObject* classObject)
{
	ActionContext::adoptObject(this);
	ActionValue prototype;
	if (classObject && classObject->getLocalMember(L"prototype", prototype))
		m_members[L"__proto__"] = prototype;
}

ActionObject::ActionObject(const ActionObject& object)
:	Object(object)
,	m_members(object.m_members)
,	m_properties(object.m_properties)
{
	ActionContext::adoptObject(this);
}

ActionObject& ActionObject::operator=(const ActionObject& object)
{
	m_members = object.m_members;
	m_properties = object.m_properties;
	return *this;
}

ActionObject::~ActionObject()
{
	if (m_owner)
		m_owner->forgetObject(this);
	m_properties.clear();
	m_members.clear();
}

void ActionObject::release() const
{
	if (t_releasing)
	{
		// Only a last reference waits: the others destroy nothing. The reference stays counted
		// meanwhile, so the object stays whole for whoever else takes it now.
		if (getReferenceCount() == 1 && isOnObjectHeap())
		{
			m_nextWaiting = t_waitingRelease;
			t_waitingRelease = this;
			return;
		}
		Object::release();
		return;
	}
	t_releasing = true;
	Object::release();
	drainReleases();
	t_releasing = false;
}

void ActionObject::drainReleases()
{
	// Each destruction may add more; they are taken one at a time, at this depth of the stack.
	while (const ActionObject* object = t_waitingRelease)
	{
		t_waitingRelease = object->m_nextWaiting;
		object->m_nextWaiting = nullptr;
		object->Object::release();
	}
}

void ActionObject::addInterface(ActionObject* /*object*/)
{
}

void ActionObject::setMember(const std::wstring& name, const ActionValue& value)
{
	m_members[name] = value;
}

template <typename Found>
bool ActionObject::lookup(const std::wstring& name, Found found) const
{
	if (found(this))
		return true;

	ActionValue link;
	if (getLocalMember(L"__proto__", link))
	{
		// Each link is held while it is searched: boxing makes objects nobody else holds.
		Ref<ActionObject> object = link.asObject();
		for (int32_t depth = 0; object && depth < c_maxChainLength; ++depth)
		{
			if (found(object.ptr()))
				return true;
			if (!object->getLocalMember(L"__proto__", link))
				break;
			object = link.asObject();
		}
	}

	ActionValue prototype;
	if (getLocalMember(L"prototype", prototype))
	{
		Ref<ActionObject> object = prototype.asObject();
		if (object && found(object.ptr()))
			return true;
	}
	return false;
}

bool ActionObject::getMember(const std::wstring& name, ActionValue& outValue) const
{
	return lookup(name, [&](const ActionObject* object) {
		return object->getLocalMember(name, outValue);
	});
}

bool ActionObject::deleteMember(const std::wstring& name)
{
	auto it = m_members.find(name);
	if (it == m_members.end())
		return false;
	// Moved out first: destroying the value may reach back into this object.
	ActionValue removed = std::move(it->second);
	m_members.erase(it);
	return true;
}

void ActionObject::addProperty(const std::wstring& name, ActionFunction* getter, ActionFunction* setter)
{
	m_properties[name] = PropertyAccessors(getter, setter);
}

bool ActionObject::getPropertyGetter(const std::wstring& name, Ref<ActionFunction>& outGetter) const
{
	return lookup(name, [&](const ActionObject* object) {
		const PropertyAccessors* accessors = object->getLocalProperty(name);
		if (accessors)
			outGetter = accessors->getter;
		return accessors != nullptr;
	});
}

bool ActionObject::getPropertySetter(const std::wstring& name, Ref<ActionFunction>& outSetter) const
{
	return lookup(name, [&](const ActionObject* object) {
		const PropertyAccessors* accessors = object->getLocalProperty(name);
		if (accessors)
			outSetter = accessors->setter;
		return accessors != nullptr;
	});
}

const ActionObject::PropertyMap& ActionObject::getProperties() const
{
	return m_properties;
}

float ActionObject::valueOf() const
{
	return 0.0f;
}

std::wstring ActionObject::toString() const
{
	return std::wstring(L"object (") + getTypeInfo().getName() + L")";
}

bool ActionObject::getLocalMember(const std::wstring& name, ActionValue& outValue) const
{
	auto it = m_members.find(name);
	if (it == m_members.end())
		return false;
	outValue = it->second;
	return true;
}

void ActionObject::clearMembers()
{
	// Moved out first: releasing a value may reach back into this object.
	MemberMap members;
	PropertyMap properties;
	members.swap(m_members);
	properties.swap(m_properties);
}

void ActionObject::visitReferences(const ReferenceVisitor& visitor) const
{
	for (const auto& member : m_members)
		visitValue(visitor, member.second);
	for (const auto& property : m_properties)
		visitHeld(visitor, { property.second.getter.ptr(), property.second.setter.ptr() });
}

void ActionObject::visitHeld(const ReferenceVisitor& visitor, std::initializer_list<const ActionObject*> held)
{
	for (const ActionObject* object : held)
	{
		if (object)
			visitor(object);
	}
}

void ActionObject::visitValue(const ReferenceVisitor& visitor, const ActionValue& value)
{
	if (value.isObject() && value.getObject())
		visitor(value.getObject());
}

void ActionObject::dropReferences()
{
	clearMembers();
}

const ActionObject::PropertyAccessors* ActionObject::getLocalProperty(const std::wstring& name) const
{
	auto it = m_properties.find(name);
	return it != m_properties.end() ? &it->second : nullptr;
}

}
