#pragma once

#include <string>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::html
{

//! One attribute of an element; an attribute owns the next one, the link back owns nothing.
class Attribute : public Object
{
	KORVANE_RTTI_CLASS;

public:
	Attribute(const std::wstring& name, const std::wstring& value);

	~Attribute() override;

	const std::wstring& getName() const { return m_name; }

	const std::wstring& getValue() const { return m_value; }

	void setValue(const std::wstring& value) { m_value = value; }

	Ref<Attribute> getPrevious() const { return m_previous; }

	Ref<Attribute> getNext() const { return m_next; }

private:
	friend class Element;

	std::wstring m_name;
	std::wstring m_value;
	Attribute* m_previous = nullptr;
	Ref<Attribute> m_next;
};

}
