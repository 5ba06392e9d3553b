#pragma once

#include <map>
#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionValue.h"

namespace korvane::flash
{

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

	~ActionObject() override;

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

private:
	// The three lookup steps over either table; the first object whose table holds the name decides.
	template <typename Found>
	bool lookup(const std::wstring& name, Found found) const;

	MemberMap m_members;
	PropertyMap m_properties;
};

}
