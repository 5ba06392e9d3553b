#pragma once

#include "Html/Attribute.h"
#include "Html/Node.h"

namespace korvane::html
{

//! An element: a lower-case name, attributes and child nodes.
class Element : public Node
{
	KORVANE_RTTI_CLASS;

public:
	explicit Element(const std::wstring& name);

	std::wstring getName() const override;

	//! The values of the children in order: the element's text.
	std::wstring getValue() const override;

	//! The first attribute of exactly that name, or null.
	Ref<Attribute> getAttribute(const std::wstring& name) const;

	//! Replaces the value of an attribute of that name, or puts a new one first in the list.
	void setAttribute(const std::wstring& name, const std::wstring& value);

	Ref<Attribute> getFirstAttribute() const { return m_firstAttribute; }

	//! The first child that is an element (texts and comments skipped).
	Ref<Element> getFirstElementChild() const;

	Ref<Element> getNextElementSibling() const;

protected:
	void writeMarkup(IStream* stream, int32_t depth) const override;

private:
	std::wstring m_name;
	Ref<Attribute> m_firstAttribute;
};

}
