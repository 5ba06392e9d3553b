#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

class ActionContext;
class ActionFunction;

/*! Base of everything a movie script holds as an object. Two tables keyed by name: members
 * (name to value) and properties (name to getter and setter). A name the object lacks is looked
 * up along the objects named by "__proto__", and finally one level into the object's own
 * "prototype", which is how class objects answer the constants of their prototypes.
 *
 * setMember never consults the properties: the interpreter asks for a setter first.
 */
class ActionObject : public Object
{
	KORVANE_RTTI_CLASS;

public:
	struct PropertyAccessors
	{
		PropertyAccessors();
		PropertyAccessors(ActionFunction* getter, ActionFunction* setter);
		PropertyAccessors(const PropertyAccessors& accessors);
		PropertyAccessors& operator=(const PropertyAccessors& accessors);
		~PropertyAccessors();

		Ref<ActionFunction> getter;
		Ref<ActionFunction> setter;
	};

	using MemberMap = std::map<std::wstring, ActionValue>;
	using PropertyMap = std::map<std::wstring, PropertyAccessors>;

	//! Longest "__proto__" chain a lookup follows; a cycle ends there.
	static constexpr int32_t c_maxChainLength = 256;

	ActionObject();

	//! Its "__proto__" is a copy of the class object's own "prototype", when that exists.
	explicit ActionObject(const ActionObject* classObject);

	//! A new object with the same members and properties; it belongs to no context but the one whose script makes it.
	ActionObject(const ActionObject& object);

	//! Members and properties only.
	ActionObject& operator=(const ActionObject& object);

	~ActionObject() override;

	/*! A last reference let go while another script object is being destroyed on this thread waits
	 * until that destruction is over: a chain of objects holding one another (o = {p: o} a million
	 * times) is then destroyed one object after the other, not each inside the one before, which
	 * would take the thread's stack as deep as the chain. The outermost release returns when all
	 * that it let go is gone.
	 */
	void release() const override;

	//! Destroys now the objects whose last release waits on this thread (see release).
	static void drainReleases();

	//! Does nothing; nothing keeps interfaces.
	virtual void addInterface(ActionObject* object);

	virtual void setMember(const std::wstring& name, const ActionValue& value);

	virtual bool getMember(const std::wstring& name, ActionValue& outValue) const;

	//! Own members only; never properties.
	virtual bool deleteMember(const std::wstring& name);

	virtual void addProperty(const std::wstring& name, ActionFunction* getter, ActionFunction* setter);

	//! True when a property of that name is found, even with an empty getter.
	virtual bool getPropertyGetter(const std::wstring& name, Ref<ActionFunction>& outGetter) const;

	virtual bool getPropertySetter(const std::wstring& name, Ref<ActionFunction>& outSetter) const;

	virtual const PropertyMap& getProperties() const;

	virtual float valueOf() const;

	//! "object (" type name ")".
	virtual std::wstring toString() const;

	bool getLocalMember(const std::wstring& name, ActionValue& outValue) const;

	//! The own property of that name, or null.
	const PropertyAccessors* getLocalProperty(const std::wstring& name) const;

	const MemberMap& getLocalMembers() const { return m_members; }

	//! Drops every own member and property: a movie's teardown breaks the cycles its scripts made this way.
	void clearMembers();

	using ReferenceVisitor = std::function<void(const ActionObject* held)>;

	/*! Calls the visitor once for every counted reference this object holds to a script object:
	 * members and properties; classes that hold script objects elsewhere add those. A context's
	 * collection of cycles relies on every call standing for one reference actually held.
	 */
	virtual void visitReferences(const ReferenceVisitor& visitor) const;

	//! Drops what visitReferences names: the collection of cycles breaks a cycle so.
	virtual void dropReferences();

protected:
	//! For visitReferences: the visitor sees each of the objects that is set.
	static void visitHeld(const ReferenceVisitor& visitor, std::initializer_list<const ActionObject*> held);

	//! For visitReferences: the visitor sees the value's object, if it holds one.
	static void visitValue(const ReferenceVisitor& visitor, const ActionValue& value);

public:

	//! The context whose scripts made this object while it lives, or null.
	ActionContext* getOwner() const { return m_owner; }

private:
	// The three lookup steps over either table; the first object whose table holds the name decides.
	template <typename Found>
	bool lookup(const std::wstring& name, Found found) const;

	friend class ActionContext;

	MemberMap m_members;
	PropertyMap m_properties;
	// Not counted: the context lets go of its objects first when it goes.
	ActionContext* m_owner = nullptr;
	uint32_t m_ownerSlot = 0;
	// The next object whose last release waits on this thread (see release).
	mutable const ActionObject* m_nextWaiting = nullptr;
};

}
